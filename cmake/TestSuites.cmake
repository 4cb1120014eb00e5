# Included by CTest (through a test binary's include file, see parlavo_test): registers one CTest
# test per GoogleTest suite of the binary, running the suite's cases in one process, and one per
# case of the suites named in TEST_EACH_CASE. The list is read from the binary once after each build
# and kept in SUITES_FILE.
#
# Set by the caller: TEST_BINARY, SUITES_FILE, WORK_DIR, CASE_TIMEOUT (seconds a case may take),
# TEST_HOMES (below which each test gets its cache, data and settings folders, see
# parlavo_test_homes_of), and optionally TEST_LABELS, TEST_ENVIRONMENT, TEST_SERIAL, TEST_EACH_CASE.

if(NOT EXISTS "${SUITES_FILE}" OR "${TEST_BINARY}" IS_NEWER_THAN "${SUITES_FILE}")
  execute_process(COMMAND "${TEST_BINARY}" --gtest_list_tests
    WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 300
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
        set(cases_${suite} "")
      elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
        math(EXPR count_${suite} "${count_${suite}} + 1")
        list(APPEND cases_${suite} "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    # One test: its name, its GoogleTest filter and its time-out.
    macro(add_one name filter timeout)
      string(APPEND out "add_test([==[${name}]==] [==[${TEST_BINARY}]==] [==[--gtest_filter=${filter}]==])\n")
      string(APPEND out "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==] TIMEOUT ${timeout}")
      if(TEST_LABELS)
        string(APPEND out " LABELS [==[${TEST_LABELS}]==]")
      endif()
      set(home "${TEST_HOMES}/${name}")
      string(APPEND out " ENVIRONMENT [==[XDG_CACHE_HOME=${home}/cache;XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config")
      if(TEST_ENVIRONMENT)
        string(APPEND out ";${TEST_ENVIRONMENT}")
      endif()
      string(APPEND out "]==]")
      if(TEST_SERIAL)
        string(APPEND out " RUN_SERIAL TRUE")
      endif()
      string(APPEND out ")\n")
    endmacro()
    # CTest reads this file with no policies set: lists are searched with list(FIND).
    foreach(suite IN LISTS suites)
      list(FIND TEST_EACH_CASE "${suite}" each)
      if(each GREATER -1)
        foreach(case IN LISTS cases_${suite})
          add_one("${suite}.${case}" "${suite}.${case}" ${CASE_TIMEOUT})
        endforeach()
      else()
        # A hang still ends the run, but a suite of many slow cases gets room for all of them.
        math(EXPR timeout "${CASE_TIMEOUT} + 120 * (${count_${suite}} - 1)")
        add_one("${suite}" "${suite}.*" ${timeout})
      endif()
    endforeach()
    # A suite named for a test per case that the binary does not have fails the run, so the walks
    # it meant are not silently left to one test.
    foreach(suite IN LISTS TEST_EACH_CASE)
      list(FIND suites "${suite}" found)
      if(found EQUAL -1)
        string(APPEND out "add_test([==[${binary_name}.has_no_suite_${suite}]==] /bin/sh -c [==[echo 'no suite ${suite}'; exit 1]==])\n")
      endif()
    endforeach()
  endif()
  file(WRITE "${SUITES_FILE}" "${out}")
endif()
include("${SUITES_FILE}")
