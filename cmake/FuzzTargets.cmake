# qis_add_fuzz_target(<name> SOURCES ... [LIBS ...] SEEDS <seed writer>)
# A fuzz target: sources that define LLVMFuzzerTestOneInput, linked with the project's normal
# libraries. In a FUZZ build (clang) it is a libFuzzer program: the whole build carries coverage
# instrumentation (see Sanitizers.cmake) and the target links libFuzzer with -fsanitize=fuzzer.
# Elsewhere it links the replay main of fuzzsupport/, which runs each file it is given once.
# With the tests on, each target is two tests labelled fuzz: <name>.seeds has the seed writer (a
# program taking the corpus folder as its one argument) fill a fresh corpus folder, and
# <name>.replay then runs that corpus through the target, so that a target that crashes on its
# seeds fails the test run.
function(qis_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_SEEDS)
    message(FATAL_ERROR "qis_add_fuzz_target(${name}) needs SOURCES and SEEDS")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qis_options)
  if(FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # libFuzzer runs the inputs of the corpus folder once and stops instead of fuzzing.
    set(_replay_options -runs=0)
  else()
    target_link_libraries(${name} PRIVATE qis_fuzz_replay_main)
    set(_replay_options "")
  endif()

  if(NOT QIS_BUILD_TESTS)
    return()
  endif()
  # The seed writer is built with the target, so that its tests run alone once it is built.
  add_dependencies(${name} ${ARG_SEEDS})
  add_dependencies(qis_tests_fuzz ${name})
  set(_corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  add_test(NAME ${name}.seeds
    COMMAND "${CMAKE_COMMAND}" "-DSEED_WRITER=$<TARGET_FILE:${ARG_SEEDS}>" "-DCORPUS=${_corpus}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FuzzWriteSeeds.cmake")
  set_tests_properties(${name}.seeds PROPERTIES FIXTURES_SETUP ${name}_corpus LABELS fuzz)
  add_test(NAME ${name}.replay COMMAND ${name} ${_replay_options} "${_corpus}")
  set_tests_properties(${name}.replay PROPERTIES FIXTURES_REQUIRED ${name}_corpus LABELS fuzz)
endfunction()
