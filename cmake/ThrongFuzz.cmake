# libFuzzer targets for the text that users type into scenes (output words, sensor keywords).
#
# libFuzzer comes with clang, not with the project's compiler, so each fuzzer's sources are
# compiled here with clang++ directly (AddressSanitizer and UndefinedBehaviorSanitizer on, header
# dependencies through depfiles) into build/fuzz/<name>. Only host-free sources can go in.
#
# throng_add_fuzzer(<name> LABEL <label> SOURCES ... [SECONDS n] [MAX_LEN n] [DICTIONARY file]
#                   [SEEDS dir] [FIXTURES dir])
# adds two ctest tests with the label: <name>_fixtures runs every seed and fixture once (inputs that
# once failed stay in FIXTURES), and <name> fuzzes for SECONDS (default 45) from the seeds and
# fixtures, keeping what it finds in build/fuzz/<name>-corpus and any failing input in
# build/fuzz/<name>-artifacts.

option(THRONG_BUILD_FUZZERS "Build the libFuzzer targets (needs clang with its fuzzer runtime)" ON)

set(THRONG_FUZZ_READY OFF)
if(THRONG_BUILD_FUZZERS AND THRONG_BUILD_TESTS AND NOT THRONG_TSAN)
  find_program(THRONG_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  if(THRONG_FUZZ_CXX)
    # The compiler alone is not enough: the fuzzer runtime is a package of its own.
    set(probe_dir ${CMAKE_BINARY_DIR}/fuzz/probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cpp
         "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(COMMAND ${THRONG_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp
                            -o ${probe_dir}/probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(THRONG_FUZZ_READY ON)
    endif()
  endif()
  if(NOT THRONG_FUZZ_READY)
    message(STATUS "Fuzzers not built: clang++ with the libFuzzer runtime was not found")
  endif()
endif()

function(throng_add_fuzzer name)
  cmake_parse_arguments(ARG "" "LABEL;SECONDS;MAX_LEN;DICTIONARY;SEEDS;FIXTURES" "SOURCES" ${ARGN})
  if(NOT THRONG_FUZZ_READY)
    return()
  endif()
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 45)
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 256)
  endif()
  set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)
  set(object_dir ${fuzz_dir}/${name}.dir)
  set(flags -std=c++17 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
            -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/platform/win32/include)
  set(launcher)
  if(CCACHE_PROGRAM)
    set(launcher ${CCACHE_PROGRAM})
  endif()
  set(objects)
  foreach(source ${ARG_SOURCES})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    set(object ${object_dir}/${relative}.o)
    get_filename_component(object_parent ${object} DIRECTORY)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${object_parent}
      COMMAND ${launcher} ${THRONG_FUZZ_CXX} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${relative} for ${name}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(binary ${fuzz_dir}/${name})
  add_custom_command(
    OUTPUT ${binary}
    COMMAND ${THRONG_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${objects} -o ${binary}
    DEPENDS ${objects}
    COMMENT "Linking fuzzer ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${binary})

  set(inputs)
  foreach(dir ${ARG_SEEDS} ${ARG_FIXTURES})
    list(APPEND inputs ${dir})
  endforeach()
  set(options -max_len=${ARG_MAX_LEN} -timeout=10 -rss_limit_mb=2048)
  if(ARG_DICTIONARY)
    list(APPEND options -dict=${ARG_DICTIONARY})
  endif()
  set(corpus ${fuzz_dir}/${name}-corpus)
  set(artifacts ${fuzz_dir}/${name}-artifacts)
  file(MAKE_DIRECTORY ${corpus} ${artifacts})
  add_test(NAME ${name}_fixtures COMMAND ${binary} -runs=0 ${options} ${inputs})
  add_test(NAME ${name}
           COMMAND ${binary} -max_total_time=${ARG_SECONDS} -print_final_stats=1 -artifact_prefix=${artifacts}/
                   ${options} ${corpus} ${inputs})
  set_tests_properties(${name}_fixtures ${name} PROPERTIES LABELS ${ARG_LABEL})
  math(EXPR timeout "${ARG_SECONDS} * 2 + 60")
  # The longest tests of the run: started first (COST), so that a parallel run ends together.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} COST ${ARG_SECONDS})
endfunction()
