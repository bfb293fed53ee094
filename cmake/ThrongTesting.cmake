# throng_add_gtest(<name> LABEL <label> SOURCES ... [LIBS ...] [TIMEOUT seconds] [COST n])
# One gtest binary per folder. Every test suite of it becomes one ctest test, named
# <name>.<Suite> and run in a process of its own (`--gtest_filter=<Suite>.*`), carrying the folder's
# label: a sanitized process costs about half a second of one core to start and to check for leaks
# at exit, so a process per case would spend more on that than on the tests. TIMEOUT (seconds a
# case may take) and COST (a guess of a case's seconds that orders a first parallel run; 0 by
# default) are scaled by the suite's cases. The suites are listed when ctest starts, again only
# when the binary has changed (cmake/ThrongGTestSuites.cmake).
set(THRONG_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ThrongGTestSuites.cmake)
function(throng_add_gtest name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT THRONG_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(THRONG_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Helpers every folder's tests share (running the build's programs).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/testsupport)
  throng_set_warnings(${name})
  throng_checked_program(${name})
  # Where the tests find the build's programs, plug-ins and the source tree's fixtures.
  target_compile_definitions(${name} PRIVATE
    THRONG_BUILD_DIR="${CMAKE_BINARY_DIR}"
    THRONG_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    THRONG_TEST_PLUGIN_DIR="${THRONG_TEST_PLUGIN_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # COST orders a parallel run that has no timings of its own yet (a fresh build directory): the
  # costliest tests start first, so that the run ends together instead of waiting on a late one.
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(THRONG_GTEST_BINARY [==[$<TARGET_FILE:${name}>]==])
set(THRONG_GTEST_NAME [==[${name}]==])
set(THRONG_GTEST_LABEL [==[${ARG_LABEL}]==])
set(THRONG_GTEST_TIMEOUT ${ARG_TIMEOUT})
set(THRONG_GTEST_COST ${ARG_COST})
set(THRONG_GTEST_WORKDIR [==[${CMAKE_BINARY_DIR}]==])
set(THRONG_GTEST_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
include([==[${THRONG_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# throng_add_e2e_tests(<name> SOURCES ... [LIBS ...] [TIMEOUT seconds])
# Tests that run the host program on whole scenes (ctest label `e2e`): the examples played as a
# user plays them, through build/bin/throng-host and the host plug-in deliverable, which are built
# before the tests. The tests find them, and the examples, through THRONG_BUILD_DIR and
# THRONG_SOURCE_DIR. Several of them may run at once: each works in a folder of its own.
function(throng_add_e2e_tests name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  throng_add_gtest(${name} LABEL e2e TIMEOUT ${ARG_TIMEOUT} COST 20 SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  if(TARGET ${name})
    add_dependencies(${name} throng-host ThrongBriskForMaya2014)
  endif()
endfunction()
