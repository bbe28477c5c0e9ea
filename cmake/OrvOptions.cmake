# Warning and sanitizer flags shared by every target of the project.
add_library(orv_options INTERFACE)
target_compile_options(orv_options INTERFACE -Wall -Wextra -Wpedantic)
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
if(ORV_FUZZ)
  # Every library is instrumented for coverage; only the fuzz programs link libFuzzer's main.
  set(_orv_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(orv_options INTERFACE ${_orv_fuzz})
  target_link_options(orv_options INTERFACE -fsanitize=address,undefined)
elseif(ORV_TSAN)
  set(_orv_tsan -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(orv_options INTERFACE ${_orv_tsan})
  target_link_options(orv_options INTERFACE ${_orv_tsan})
elseif(ORV_SANITIZE)
  set(_orv_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(orv_options INTERFACE ${_orv_san})
  target_link_options(orv_options INTERFACE ${_orv_san})
endif()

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
endfunction()

# One test binary per test folder, every .cpp in it and in the folders below it.
function(orv_folder_tests name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES TIMEOUT 300)
endfunction()
