# Build settings and helper functions shared by every folder.

add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(PARLAVO_WERROR)
  add_compile_options(-Werror)
endif()
if(PARLAVO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # In a batch every source but the batch file counts as a header to gcc, which then warns about any
  # class that holds a file-local type; that is sound within the one translation unit.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
if(PARLAVO_UNITY AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang judges a private field unused only when it sees every member of the class defined; a batch
  # holding a class's sources with another's changes which classes it judges, so the warning would
  # come and go with the batching. The fields it names are the classes' documented state.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-unused-private-field>)
endif()

if(PARLAVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer: only the test binaries that run threads are built and registered (the list
# below); the other binaries and the fuzz replays are left out, which keeps this third build small.
option(PARLAVO_TSAN "Build the threaded test binaries with ThreadSanitizer" OFF)
if(PARLAVO_TSAN)
  if(PARLAVO_SANITIZE OR PARLAVO_FUZZ)
    message(FATAL_ERROR "PARLAVO_TSAN cannot be combined with PARLAVO_SANITIZE or PARLAVO_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # A plain variable, not a cached one: a binary added here reaches build folders configured before.
  set(PARLAVO_TSAN_TESTS "test_framework;test_platform_audio;test_platform_ui;test_platform_web;test_platform_speech;test_speech;test_online;test_sims;test_platform_storage;test_resources;test_shell")
  add_custom_target(parlavo_tsan_tests)
endif()

if(PARLAVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PARLAVO_FUZZ needs clang (CXX=clang++)")
  endif()
endif()

# parlavo_fuzz_coverage(TARGET): the fuzzers' coverage instrumentation for a library a fuzz target
# links and for every library of ours below it, so the fuzzers see into the code they drive. Nothing
# else is instrumented: in the screens, the program and the tests the counters only cost a quarter of
# the compile time and slowed every test.
function(parlavo_fuzz_coverage target)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(covered ${target} PARLAVO_FUZZ_COVERED)
  if(imported OR covered)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY PARLAVO_FUZZ_COVERED ON)
  get_target_property(type ${target} TYPE)
  set(deps)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
    get_target_property(deps ${target} LINK_LIBRARIES)
  endif()
  get_target_property(interface_deps ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps interface_deps)
    # Entries linked from another folder carry that folder's mark after "::@".
    string(REGEX REPLACE "::@.*$" "" dep "${dep}")
    if(dep AND NOT dep MATCHES "NOTFOUND$")
      parlavo_fuzz_coverage(${dep})
    endif()
  endforeach()
endfunction()

set(PARLAVO_FUZZ_SEEDS ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds)

# parlavo_add_subdirs(): adds every immediate sub-folder that has a CMakeLists.txt, so a new module
# or test folder needs no edit of its parent.
function(parlavo_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# parlavo_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A library whose headers are included as "folder/module/Header.h" from the source root.
function(parlavo_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# Where the tests write their files: a short folder of this build's own, however deep the checkout
# lies. Tools the tests drive cut longer paths (espeak-ng writes no file past 199 characters), and a
# log line naming a test's file keeps 255 characters.
string(MD5 parlavo_build_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${parlavo_build_hash}" 0 12 parlavo_build_hash)
set(PARLAVO_TEST_ROOT "/tmp/parlavo-tests-${parlavo_build_hash}")

# Every test runs with a cache, data and settings folder of its own (XDG_CACHE_HOME, XDG_DATA_HOME,
# XDG_CONFIG_HOME below PARLAVO_TEST_ROOT/homes/TEST), never the user's: what it starts inherits
# them. The suites of the GoogleTest binaries get theirs in cmake/TestSuites.cmake, the other tests
# of a folder through parlavo_test_homes() at the folder's end.
function(parlavo_test_homes_of out test)
  set(home ${PARLAVO_TEST_ROOT}/homes/${test})
  set(${out} "XDG_CACHE_HOME=${home}/cache;XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config" PARENT_SCOPE)
endfunction()
function(parlavo_test_homes)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    parlavo_test_homes_of(homes ${test})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${homes})
  endforeach()
endfunction()

# parlavo_test(NAME SOURCES ... LIBS ... [SERIAL] [TIMEOUT seconds] [LABELS ...] [ENVIRONMENT ...]
#              [EACH_CASE suite ...])
# A GoogleTest binary; each test suite becomes one CTest test, and each case of an EACH_CASE suite
# one of its own (the long walks, one test per screen size). Tests find the source tree through
# PARLAVO_SOURCE_DIR and may write below PARLAVO_TEST_TMP (one folder per binary). SERIAL runs its
# cases alone, for tests that measure real time and must not share the processors. TIMEOUT is what
# one case may take (600 s unless given): room for a two-core machine that is busy with more.
function(parlavo_test name)
  if(NOT PARLAVO_TESTS)
    return()
  endif()
  if(PARLAVO_TSAN AND NOT name IN_LIST PARLAVO_TSAN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT;EACH_CASE" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  # The test framework's headers and the standard ones under them are a third of a test batch's
  # compile time: they are compiled once a build, by a program of their own made as the tests are
  # (so that the compiled headers suit every test), and every test batch starts from them.
  if(NOT TARGET parlavo_test_headers)
    add_executable(parlavo_test_headers ${CMAKE_SOURCE_DIR}/cmake/TestHeaders.cpp)
    target_link_libraries(parlavo_test_headers PRIVATE GTest::gmock GTest::gtest_main Threads::Threads)
    target_precompile_headers(parlavo_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h> <filesystem> <functional>
                              <map> <memory> <string> <vector>)
  endif()
  target_precompile_headers(${name} REUSE_FROM parlavo_test_headers)
  # A test batch is mostly the test framework's and the fixtures' headers: sixteen sources a batch
  # took two thirds of the compile time of eight. The libraries keep eight, where larger batches
  # made the sanitizer builds slower.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  target_compile_definitions(${name} PRIVATE
    PARLAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PARLAVO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PARLAVO_TEST_TMP="${PARLAVO_TEST_ROOT}/${name}")
  if(PARLAVO_TSAN)
    # Other folders add plain CTest tests as well: the label picks out the threaded binaries.
    add_dependencies(parlavo_tsan_tests ${name})
    set(T_LABELS tsan)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # One CTest test per suite, its cases in one process: a test process costs a few tenths of a second
  # of loading and sanitizer set-up, which per case was a third of the whole test run. A suite of
  # cases that each take a minute or more is better run case by case, side by side, each case with
  # its own time-out.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(WRITE ${include_file}
    "set(TEST_BINARY [==[${CMAKE_CURRENT_BINARY_DIR}/${name}]==])\n"
    "set(SUITES_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])\n"
    "set(WORK_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "set(CASE_TIMEOUT ${T_TIMEOUT})\n"
    "set(TEST_LABELS [==[${T_LABELS}]==])\n"
    "set(TEST_ENVIRONMENT [==[${T_ENVIRONMENT}]==])\n"
    "set(TEST_HOMES [==[${PARLAVO_TEST_ROOT}/homes]==])\n"
    "set(TEST_SERIAL ${T_SERIAL})\n"
    "set(TEST_EACH_CASE [==[${T_EACH_CASE}]==])\n"
    "include([==[${CMAKE_SOURCE_DIR}/cmake/TestSuites.cmake]==])\n")
  # The list is read again whenever the binary is newer than it.
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# parlavo_fuzz(NAME SOURCES ... LIBS ... [SEEDS dir])
# A libFuzzer target defining LLVMFuzzerTestOneInput. With PARLAVO_FUZZ it is a real fuzzer and
# CTest runs it briefly from its seeds; otherwise it is built with a small driver that replays the
# seed files, so every build checks the seeds still pass.
function(parlavo_fuzz name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SEEDS)
    set(F_SEEDS ${PARLAVO_FUZZ_SEEDS}/${name})
  endif()
  if(PARLAVO_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    foreach(lib ${F_LIBS})
      parlavo_fuzz_coverage(${lib})
    endforeach()
    set(out ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${out})
    if(NOT DEFINED ENV{PARLAVO_FUZZ_SECONDS})
      set(secs 20)
    else()
      set(secs $ENV{PARLAVO_FUZZ_SECONDS})
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${name} -max_total_time=${secs} -timeout=60 -rss_limit_mb=2048 -seed=1 ${out} ${F_SEEDS})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
    parlavo_test_homes()
  elseif(PARLAVO_TESTS AND NOT PARLAVO_TSAN)
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_test(NAME replay.${name} COMMAND ${name} ${F_SEEDS})
    set_tests_properties(replay.${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
    parlavo_test_homes()
  endif()
endfunction()

# parlavo_bench(NAME SOURCES ... LIBS ...): a Google Benchmark binary.
function(parlavo_bench name)
  if(NOT PARLAVO_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  # Benchmarks are small and each sets up its own scene under the same names.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE PARLAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# parlavo_preload_shim(NAME SOURCE TEST DEFINE): a library that TEST preloads into a program it
# starts, never sanitized (it runs inside that program); TEST gets its path as DEFINE.
function(parlavo_preload_shim name source test define)
  add_library(${name} MODULE ${source})
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fno-sanitize=all)
  add_dependencies(${test} ${name})
  target_compile_definitions(${test} PRIVATE ${define}="$<TARGET_FILE:${name}>")
endfunction()
