# Warning, sanitizer and code placement flags shared by every target of the project.
add_library(orv_options INTERFACE)
target_compile_options(orv_options INTERFACE -Wall -Wextra -Wpedantic)
# Functions start on a cache line in Release: the speed of a hot loop then does not move with
# unrelated code placed before it (the 3270 interpreter took 8% longer for the same
# instructions after an unrelated change moved it by 16 bytes).
target_compile_options(orv_options INTERFACE $<$<CONFIG:Release>:-falign-functions=64>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # g++ 12 at -O3 reports std::string concatenations as overlapping copies and inlined
  # vector inserts as out-of-bounds copies (false alarms fixed in 13), which would fail
  # every Release build.
  target_compile_options(orv_options INTERFACE -Wno-restrict
    $<$<CONFIG:Release>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-maybe-uninitialized>)
endif()
if(ORV_WERROR)
  target_compile_options(orv_options INTERFACE -Werror)
endif()
if(ORV_TSAN)
  set(_orv_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(orv_options INTERFACE ${_orv_tsan})
  target_link_options(orv_options INTERFACE ${_orv_tsan})
elseif(ORV_SANITIZE)
  set(_orv_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(orv_options INTERFACE ${_orv_san})
  target_link_options(orv_options INTERFACE ${_orv_san})
  if(ORV_FUZZ_TARGETS)
    # The fuzz programs share the sanitized tree's libraries instead of a tree of their own: one
    # more instrumentation of code already compiled, not a second compile of the whole system.
    # Only libraries carry the coverage hooks (programs' own code, the tests above all, would
    # compile half as slow again for nothing the fuzzers reach); the tests link no libFuzzer, and
    # the sanitizer runtime answers the hooks.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "ORV_FUZZ_TARGETS needs clang")
    endif()
    target_compile_options(orv_options INTERFACE
      $<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:-fsanitize=fuzzer-no-link>)
  endif()
endif()
if(ORV_FUZZ_TARGETS AND NOT ORV_SANITIZE)
  message(FATAL_ERROR "ORV_FUZZ_TARGETS goes with ORV_SANITIZE")
endif()

# A unity build parses each common header once per batch of sources instead of once per source:
# the libraries and the test programs (GoogleTest and the engine's headers are most of a test's
# compile). A source whose file-local names clash with another's in the same target carries the
# comment line "// Unity builds compile this file alone" and keeps a compile of its own.
function(orv_unity_marked target)
  get_target_property(_sources ${target} SOURCES)
  foreach(_source IN LISTS _sources)
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(_source MATCHES "\\.(cpp|cc)$" AND EXISTS ${_source})
      file(STRINGS ${_source} _alone REGEX "^// Unity builds compile this file alone" LIMIT_COUNT 1)
      if(_alone)
        set_source_files_properties(${_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()
function(orv_unity target)
  if(NOT ORV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORV_UNITY_BATCH})
  # At the end of the folder, so that sources added after the target was made count too.
  # (EVAL: a deferred call reads its arguments late, when ${target} is gone.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL orv_unity_marked [[${target}]])")
endfunction()

# A sanitized program with debug info takes gigabytes to link: no more links at once than the
# memory holds (one per 3 GiB), however many cores compile.
cmake_host_system_information(RESULT _orv_memory QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR _orv_links "${_orv_memory} / 3072")
if(_orv_links LESS 1)
  set(_orv_links 1)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS orv_link=${_orv_links})
set(CMAKE_JOB_POOL_LINK orv_link)

# A library whose sources are every .cpp of its folder and the folders below it; new files
# need no CMake edit.
# EXCLUDE names a regular expression of paths left out (a sub-folder with its own target).
function(orv_folder_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT _src)
    # A folder that has only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE orv_options ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC orv_options ${ARG_DEPS})
  orv_unity(${name})
endfunction()

# Registers the tests of a GoogleTest program with ctest. PLAIN_ONLY names test suites that
# need no sanitizer (no threads, no outside input, no memory of their own: a dialog's layout);
# they carry the label plain-only, which the sanitizer passes of tools/test leave out.
#
# With ORV_TESTS_PER_SUITE (the sanitizer trees of tools/test) each suite is one ctest test and
# one process: a sanitized program needs about half a second to start (relocations, shadow
# memory, the leak check at exit), which per test was most of the sanitizer passes' time.
# LONG names suites whose tests run for many seconds (large transfers): with one process per
# suite they are started first, so that a parallel run does not wait for them at its end.
function(orv_discover_tests name)
  cmake_parse_arguments(ARG "" "" "PLAIN_ONLY;LONG" ${ARGN})
  if(ORV_TESTS_PER_SUITE)
    set(_exe "$<TARGET_FILE:${name}>")
    set(_ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
    set(_include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
    list(JOIN ARG_PLAIN_ONLY " " _plain)
    list(JOIN ARG_LONG " " _long)
    file(GENERATE OUTPUT "${_include}" CONTENT
"if(EXISTS [==[${_exe}]==])
  if(NOT EXISTS [==[${_ctest_file}]==] OR [==[${_exe}]==] IS_NEWER_THAN [==[${_ctest_file}]==])
    set(ORV_EXE [==[${_exe}]==])
    set(ORV_WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(ORV_CTEST_FILE [==[${_ctest_file}]==])
    set(ORV_PLAIN_ONLY ${_plain})
    set(ORV_LONG ${_long})
    set(ORV_TIMEOUT 900)
    set(ORV_CHUNK 8)
    include([==[${PROJECT_SOURCE_DIR}/cmake/OrvSuiteTests.cmake]==])
  endif()
  include([==[${_ctest_file}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
    return()
  endif()
  set(_common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT ARG_PLAIN_ONLY)
    gtest_discover_tests(${name} ${_common} PROPERTIES TIMEOUT 300)
    return()
  endif()
  # A suite's tests and its parameterized instances ("Prefix/Suite.Test/0").
  set(_filter "")
  foreach(_suite IN LISTS ARG_PLAIN_ONLY)
    string(APPEND _filter "${_suite}.*:*/${_suite}.*:")
  endforeach()
  gtest_discover_tests(${name} ${_common} TEST_FILTER "-${_filter}" PROPERTIES TIMEOUT 300)
  gtest_discover_tests(${name} ${_common} TEST_FILTER "${_filter}" TEST_LIST ${name}_PLAIN_ONLY
    PROPERTIES TIMEOUT 300 LABELS plain-only)
endfunction()

# One test binary per test folder, every .cpp in it and in the folders below it.
# PLAIN_ONLY: see orv_discover_tests.
function(orv_folder_tests name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS;PLAIN_ONLY;LONG" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE orv_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  orv_discover_tests(${name} PLAIN_ONLY ${ARG_PLAIN_ONLY} LONG ${ARG_LONG})
  orv_unity(${name})
endfunction()
