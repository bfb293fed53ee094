# Run by ctest as it starts (a test include file of each gtest binary, see ThrongTesting.cmake):
# adds one test per test suite of THRONG_GTEST_BINARY. The list of suites is kept in
# THRONG_GTEST_LIST and made again only when the binary is newer than it.

if(NOT EXISTS "${THRONG_GTEST_BINARY}")
  add_test("${THRONG_GTEST_NAME}_NOT_BUILT" "${THRONG_GTEST_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${THRONG_GTEST_LIST}" OR "${THRONG_GTEST_BINARY}" IS_NEWER_THAN "${THRONG_GTEST_LIST}")
  execute_process(
    COMMAND "${THRONG_GTEST_BINARY}" --gtest_list_tests
    WORKING_DIRECTORY "${THRONG_GTEST_WORKDIR}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "${THRONG_GTEST_BINARY} --gtest_list_tests failed (${listing_result}):\n"
                        "${listing}\n${listing_errors}")
  endif()
  # A suite line starts in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ..."), its
  # cases follow indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  set(suite "")
  set(cases 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.")
      set(next "${CMAKE_MATCH_1}")
      if(suite)
        string(APPEND script "${suite} ${cases}\n")
      endif()
      set(suite "${next}")
      set(cases 0)
    elseif(line MATCHES "^  [^ ]" AND suite)
      math(EXPR cases "${cases} + 1")
    endif()
  endforeach()
  if(suite)
    string(APPEND script "${suite} ${cases}\n")
  endif()
  file(WRITE "${THRONG_GTEST_LIST}" "${script}")
endif()

file(STRINGS "${THRONG_GTEST_LIST}" suites)
foreach(entry IN LISTS suites)
  string(REPLACE " " ";" entry "${entry}")
  list(GET entry 0 suite)
  list(GET entry 1 cases)
  if(suite MATCHES "^DISABLED_" OR cases EQUAL 0)
    continue()
  endif()
  set(test "${THRONG_GTEST_NAME}.${suite}")
  # A suite may take its cases' timeout each, up to three cases' worth: the timeout is there to
  # stop a hang, not to time the suite.
  math(EXPR timeout "${THRONG_GTEST_TIMEOUT} * ${cases}")
  math(EXPR most "${THRONG_GTEST_TIMEOUT} * 3")
  if(timeout GREATER most)
    set(timeout ${most})
  endif()
  math(EXPR cost "${THRONG_GTEST_COST} * ${cases} + ${cases}")
  add_test("${test}" "${THRONG_GTEST_BINARY}" "--gtest_filter=${suite}.*")
  set_tests_properties("${test}" PROPERTIES
    LABELS "${THRONG_GTEST_LABEL}"
    TIMEOUT ${timeout}
    COST ${cost}
    WORKING_DIRECTORY "${THRONG_GTEST_WORKDIR}")
endforeach()
