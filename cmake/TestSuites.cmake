# Included by CTest (through a test binary's include file, see parlavo_test): registers one CTest
# test per GoogleTest suite of the binary, running the suite's cases in one process. The list is
# read from the binary once after each build and kept in SUITES_FILE.
#
# Set by the caller: TEST_BINARY, SUITES_FILE, WORK_DIR, CASE_TIMEOUT (seconds a case may take),
# TEST_HOMES (below which each suite gets its cache, data and settings folders, see
# parlavo_test_homes_of), and optionally TEST_LABELS, TEST_ENVIRONMENT, TEST_SERIAL.

if(NOT EXISTS "${SUITES_FILE}" OR "${TEST_BINARY}" IS_NEWER_THAN "${SUITES_FILE}")
  execute_process(COMMAND "${TEST_BINARY}" --gtest_list_tests
    WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE listed)
  get_filename_component(binary_name "${TEST_BINARY}" NAME)
  set(out "")
  if(NOT listed EQUAL 0)
    # Register a test that runs the listing again, so the failure shows in the test run.
    string(APPEND out "add_test([==[${binary_name}.cannot_list_its_tests]==] [==[${TEST_BINARY}]==] --gtest_list_tests)\n")
  else()
    # Only suite names and case counts are needed: a parameter printed after a case may hold anything.
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(count_${suite} 0)
      elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endforeach()
    foreach(suite IN LISTS suites)
      # A hang still ends the run, but a suite of many slow cases gets room for all of them.
      math(EXPR timeout "${CASE_TIMEOUT} + 60 * (${count_${suite}} - 1)")
      string(APPEND out "add_test([==[${suite}]==] [==[${TEST_BINARY}]==] [==[--gtest_filter=${suite}.*]==])\n")
      string(APPEND out "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==] TIMEOUT ${timeout}")
      if(TEST_LABELS)
        string(APPEND out " LABELS [==[${TEST_LABELS}]==]")
      endif()
      set(home "${TEST_HOMES}/${suite}")
      string(APPEND out " ENVIRONMENT [==[XDG_CACHE_HOME=${home}/cache;XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config")
      if(TEST_ENVIRONMENT)
        string(APPEND out ";${TEST_ENVIRONMENT}")
      endif()
      string(APPEND out "]==]")
      if(TEST_SERIAL)
        string(APPEND out " RUN_SERIAL TRUE")
      endif()
      string(APPEND out ")\n")
    endforeach()
  endif()
  file(WRITE "${SUITES_FILE}" "${out}")
endif()
include("${SUITES_FILE}")
