# How the build is kept quick, above all the sanitizer build that the test command makes from
# nothing on a machine of two cores (docs/ci-time.md has where its time goes).
#
# - Unity builds (THRONG_UNITY_BUILD, on by default in the sanitizer builds): each target compiles its
#   sources in batches of THRONG_UNITY_BATCH files, so the host's headers are read, and their inline
#   functions compiled and instrumented, once a batch instead of once a file. Sources of one target
#   therefore share a translation unit: names at file scope (anonymous namespaces, statics, macros)
#   must differ between the sources of a target. A source that cannot share one is marked with
#   set_source_files_properties(... PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON); a source with
#   options of its own (COMPILE_OPTIONS and the like) is compiled alone anyway.
# - Sanitizer builds keep line tables only (-g1): stack traces still give every frame, inlined
#   ones too, with file and line, and objects are a third the size.
# - Links use mold when it is installed (scripts/throng.sh installs it), else the default linker.
# - Test programs and benchmarks of the sanitizer builds compile without optimisation
#   (THRONG_CHECK_OPT_FLAGS, -O0; throng_checked_program()): they are compiled to check the product
#   and run briefly, and half the build's time went to optimising them. The product's libraries,
#   the stand-ins and the fuzzers keep -O2, so what is tested is the code as it ships.

set(unity_default OFF)
if(THRONG_SANITIZE OR THRONG_TSAN)
  set(unity_default ON)
endif()
option(THRONG_UNITY_BUILD "Compile each target's sources in batches (unity build)" ${unity_default})
set(THRONG_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
if(THRONG_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${THRONG_UNITY_BATCH})
endif()

if(THRONG_SANITIZE OR THRONG_TSAN)
  foreach(lang C CXX)
    foreach(config RELWITHDEBINFO DEBUG)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
endif()

include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=mold" THRONG_HAVE_MOLD)
if(THRONG_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

set(check_opt_default "")
if(THRONG_SANITIZE OR THRONG_TSAN)
  set(check_opt_default "-O0")
endif()
set(THRONG_CHECK_OPT_FLAGS "${check_opt_default}" CACHE STRING
    "Optimisation of test programs and benchmarks (empty: the build type's)")

# throng_checked_program(<target>): a test program or benchmark, compiled with THRONG_CHECK_OPT_FLAGS.
function(throng_checked_program target)
  if(THRONG_CHECK_OPT_FLAGS)
    target_compile_options(${target} PRIVATE ${THRONG_CHECK_OPT_FLAGS})
  endif()
endfunction()
