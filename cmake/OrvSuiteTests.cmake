# Run by ctest before the tests (see orv_discover_tests): lists a GoogleTest program's tests and
# writes one ctest test per suite into ORV_CTEST_FILE; a suite of more than ORV_CHUNK tests is
# cut into parts ("Suite#2"), so that one long suite does not hold up the end of a parallel run.
# Input variables: ORV_EXE, ORV_WORKDIR, ORV_CTEST_FILE, ORV_PLAIN_ONLY (suite names),
# ORV_TIMEOUT, ORV_CHUNK, ORV_LONG (suite names whose parts cost a hundredfold, to start first).
execute_process(COMMAND "${ORV_EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${ORV_WORKDIR}"
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${ORV_EXE} failed (${_result}):\n${_out}${_err}")
endif()

set(_script "")
# A part's cost is its number of tests, weighed by its suite's _weight.
macro(_orv_add_part _name _filter _count)
  math(EXPR _cost "${_count} * ${_weight}")
  string(APPEND _script
    "add_test([==[${_name}]==] [==[${ORV_EXE}]==] [==[--gtest_filter=${_filter}]==])\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${ORV_WORKDIR}]==]"
    " TIMEOUT ${ORV_TIMEOUT} COST ${_cost} ${_labels})\n")
endmacro()
macro(_orv_flush_suite)
  list(LENGTH _tests _count)
  if(_suite AND _count GREATER 0)
    # "Prefix/Suite" of a parameterized suite counts as its plain name too.
    string(REGEX REPLACE "^.*/" "" _base "${_suite}")
    set(_labels "")
    list(FIND ORV_PLAIN_ONLY "${_base}" _plain_at)
    if(_plain_at GREATER -1)
      set(_labels "LABELS plain-only")
    endif()
    set(_weight 1)
    list(FIND ORV_LONG "${_base}" _long_at)
    if(_long_at GREATER -1)
      set(_weight 100)
    endif()
    if(_count LESS_EQUAL ORV_CHUNK)
      _orv_add_part("${_suite}" "${_suite}.*" ${_count})
    else()
      # As many parts as needed, of sizes that differ by one at most.
      math(EXPR _parts "(${_count} + ${ORV_CHUNK} - 1) / ${ORV_CHUNK}")
      set(_at 0)
      foreach(_part RANGE 1 ${_parts})
        math(EXPR _size "(${_count} * ${_part}) / ${_parts} - ${_at}")
        list(SUBLIST _tests ${_at} ${_size} _some)
        list(TRANSFORM _some PREPEND "${_suite}.")
        list(JOIN _some ":" _filter)
        _orv_add_part("${_suite}#${_part}" "${_filter}" ${_size})
        math(EXPR _at "${_at} + ${_size}")
      endforeach()
    endif()
  endif()
  set(_tests "")
endmacro()

string(REPLACE ";" "\\;" _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
set(_suite "")
set(_tests "")
foreach(_line IN LISTS _lines)
  # A suite line is "Suite." at the start, perhaps followed by "  # TypeParam = ..."; a test
  # line is indented, perhaps followed by "  # GetParam() = ...".
  if(_line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(_next "${CMAKE_MATCH_1}")
    _orv_flush_suite()
    set(_suite "${_next}")
  elseif(_line MATCHES "^  ([^ ]+)")
    list(APPEND _tests "${CMAKE_MATCH_1}")
  endif()
endforeach()
_orv_flush_suite()
file(WRITE "${ORV_CTEST_FILE}" "${_script}")
