# A test's labels name the runs of the test command (scripts/test.sh) that take it; every label is one
# of these runs, and a test program that names none fails the configuration:
#   unit, fuzz     the dev tree (AddressSanitizer and UndefinedBehaviorSanitizer, clang); fuzz for the
#                  fuzz targets' seed replays (cmake/FuzzTargets.cmake)
#   install        the install test, in the dev tree once the release tree is built
#   tsan           the tsan tree (ThreadSanitizer): tests that drive threads, streams and queues
#   release        the release tree (no sanitizer): tests that need the allocation functions, the address
#                  space or the thread count to themselves, and the stand-in's tests
#   thread-order   the release tree again, twice, with each block's threads in reverse and in a shuffled
#                  order (the kernel tests)
#   cuda           the nvcc tree (scripts/test-cuda.sh)
# Each run has a target qis_tests_<run> that builds the programs its tests start, and the run is
# `ctest -L '^<run>$'` in its tree: a tree builds only what its runs need.
# Included once: a second definition of add_test below would wrap the first, which would then call itself.
include_guard(GLOBAL)
set(QIS_TEST_RUNS unit fuzz install tsan release thread-order cuda)

if(QIS_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  foreach(_run IN LISTS QIS_TEST_RUNS)
    add_custom_target(qis_tests_${_run})
  endforeach()
endif()

# qis_check_test_runs(<what> <label>...): fails the configuration when a label is no run, or when
# there is no label at all.
function(qis_check_test_runs what)
  if(NOT ARGN)
    message(FATAL_ERROR "${what} has no label: it would run in no run of the test command (runs: ${QIS_TEST_RUNS})")
  endif()
  foreach(label IN LISTS ARGN)
    if(NOT label IN_LIST QIS_TEST_RUNS)
      message(FATAL_ERROR "${what}: the label ${label} is no run of the test command (runs: ${QIS_TEST_RUNS})")
    endif()
  endforeach()
endfunction()

# Every test added with add_test, by hand as well as by the functions below, has its labels checked
# once its folder has set them: add_test registers the test, then checks it at the end of the folder.
function(add_test)
  set(call "_add_test(")
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE ${last})
    string(APPEND call " [==[${ARGV${index}}]==]")
  endforeach()
  cmake_language(EVAL CODE "${call})")
  if(ARGV0 STREQUAL "NAME")
    set(name "${ARGV1}")
  else()
    set(name "${ARGV0}")
  endif()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _qis_check_test_labels [==[${name}]==])")
endfunction()

function(_qis_check_test_labels name)
  get_test_property("${name}" LABELS labels)
  if(NOT labels)
    set(labels "")
  endif()
  qis_check_test_runs("test ${name}" ${labels})
endfunction()

# qis_add_test_executable(NAME SOURCES ... LIBRARIES ... LABELS <run>... [PROPERTIES name value ...] [ONE_PROCESS]
#                         [BATCH_ALONE <source>...])
# One GoogleTest executable per component, registered with CTest: each case is a test of its own,
# run in a process of its own, labelled with the runs that take it (qis_label_test_cases changes
# that for some cases); the program is built by the targets qis_tests_<run> of those runs. With
# ONE_PROCESS the whole program is the one test NAME.AllCases, for cases that share what the program
# sets up once (a gtest environment) and would otherwise each set it up again.
function(qis_add_test_executable name)
  if(NOT QIS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ONE_PROCESS" "" "SOURCES;LIBRARIES;LABELS;PROPERTIES;BATCH_ALONE" ${ARGN})
  qis_check_test_runs("test program ${name}" ${ARG_LABELS})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} qis_options qis_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  # A test program's own C++ sources are optimised less than the libraries they test: in the optimised
  # trees (release, cuda) -O1 compiles them in about half the time of -O3. That takes in the kernels
  # that a test program defines itself (its .cu files, built as C++ against the stand-in) and what its
  # sources instantiate of the stand-in's headers (cudacpu/include: the device functions, texture
  # fetches and typed launches, all inline there), which run at -O1 in those programs. The libraries
  # and modules under test, the modules' kernels and the stand-in's runtime among them, keep the
  # optimisation they ship with, and nvcc, which takes one level, keeps its own.
  target_compile_options(${name} PRIVATE $<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:CXX>>:-O1>)
  # gtest's and gmock's headers take about a second of each test source's compile: a program of eight
  # C++ sources or more reads them once, from a precompiled header. Making the header costs about 2 s
  # with clang and 4 to 5 s with g++, more than programs of fewer sources gain.
  set(cxx_sources ${ARG_SOURCES})
  list(FILTER cxx_sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH cxx_sources cxx_source_count)
  if(cxx_source_count GREATER_EQUAL 8)
    target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>"
                              "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h>>")
    # In the sanitizer trees such a program's sources are also compiled in batches, which read the
    # precompiled header once a batch (qis_batch_sources); BATCH_ALONE names the sources whose
    # file-local names are also another source's of the program, compiled one object each.
    qis_batch_sources(${name} ALONE ${ARG_BATCH_ALONE})
  elseif(ARG_BATCH_ALONE)
    message(FATAL_ERROR "test program ${name}: BATCH_ALONE is for programs of eight C++ sources or more, "
                        "whose sources are compiled in batches")
  endif()
  foreach(label IN LISTS ARG_LABELS)
    add_dependencies(qis_tests_${label} ${name})
  endforeach()
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name}.AllCases COMMAND ${name})
    set_tests_properties(${name}.AllCases PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
    set_target_properties(${name} PROPERTIES QIS_ONE_PROCESS ON)
    return()
  endif()
  set_target_properties(${name} PROPERTIES QIS_TEST_LABELS "${ARG_LABELS}" QIS_CASE_LISTS "" QIS_CASE_RULES ""
                                           QIS_CASE_RULE_CHECKS "" QIS_CASE_RULE_COUNT 0)
  qis_discover_test_cases(${name} PREFIX "${name}." PROPERTIES ${ARG_PROPERTIES})
  # The cases' labels are set once the folder has said which cases differ.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _qis_write_case_labels [[${name}]])")
endfunction()

# qis_discover_test_cases(<program> PREFIX <prefix> [PROPERTIES name value ...]): the cases of a
# program of qis_add_test_executable registered once more under another prefix (with other
# properties, say an environment), with the program's labels.
function(qis_discover_test_cases name)
  cmake_parse_arguments(ARG "" "PREFIX" "PROPERTIES" ${ARGN})
  get_target_property(lists ${name} QIS_CASE_LISTS)
  list(LENGTH lists count)
  set(list_var "qis_cases_${name}_${count}")
  gtest_discover_tests(${name} TEST_PREFIX "${ARG_PREFIX}" TEST_LIST ${list_var} PROPERTIES ${ARG_PROPERTIES}
                       DISCOVERY_TIMEOUT 60)
  set_property(TARGET ${name} APPEND PROPERTY QIS_CASE_LISTS ${list_var})
endfunction()

# qis_label_test_cases(<program> MATCHING <regex> [ADD <run>...] [REMOVE <run>...]): the cases of a
# program whose full test name (prefix.Suite.Case) matches take the runs ADD and leave the runs
# REMOVE; rules apply in the order given. A run added to some cases builds the program too. The
# cases are known once the program is built: a rule that matches none of them then fails CTest's
# reading of the tree's tests, so that no run of that tree starts.
function(qis_label_test_cases name)
  if(NOT QIS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "MATCHING" "ADD;REMOVE" ${ARGN})
  set(call "qis_label_test_cases(${name} MATCHING ${ARG_MATCHING})")
  if(NOT TARGET ${name})
    message(FATAL_ERROR "${call}: there is no test program ${name} (qis_add_test_executable)")
  endif()
  get_target_property(one_process ${name} QIS_ONE_PROCESS)
  if(one_process)
    message(FATAL_ERROR "${call}: ${name} runs its cases in one process (ONE_PROCESS), as the one test "
                        "${name}.AllCases, so its cases cannot take runs of their own: give the runs in the "
                        "LABELS of qis_add_test_executable, or make the cases that differ a program of their own")
  endif()
  get_target_property(labels ${name} QIS_TEST_LABELS)
  if(NOT labels)
    message(FATAL_ERROR "${call}: ${name} is no test program of qis_add_test_executable")
  endif()
  if(ARG_MATCHING STREQUAL "")
    message(FATAL_ERROR "qis_label_test_cases(${name}): MATCHING <regex> is missing")
  endif()
  if(ARG_REMOVE)
    list(REMOVE_ITEM labels ${ARG_REMOVE})
  endif()
  list(APPEND labels ${ARG_ADD})
  qis_check_test_runs("the cases of ${name} matching ${ARG_MATCHING}" ${labels})
  if(ARG_REMOVE)
    qis_check_test_runs("the cases of ${name} matching ${ARG_MATCHING}" ${ARG_REMOVE})
  endif()
  foreach(label IN LISTS ARG_ADD)
    add_dependencies(qis_tests_${label} ${name})
  endforeach()
  get_target_property(index ${name} QIS_CASE_RULE_COUNT)
  set(rule "  if(_qis_case MATCHES [=[${ARG_MATCHING}]=])\n    set(_qis_rule_${index}_matched TRUE)\n")
  if(ARG_REMOVE)
    string(APPEND rule "    list(REMOVE_ITEM _qis_labels ${ARG_REMOVE})\n")
  endif()
  if(ARG_ADD)
    string(APPEND rule "    list(APPEND _qis_labels ${ARG_ADD})\n")
  endif()
  string(APPEND rule "  endif()\n")
  string(CONCAT check "if(_qis_any_case AND NOT _qis_rule_${index}_matched)\n"
                      "  message(FATAL_ERROR [==[${call} in ${CMAKE_CURRENT_LIST_FILE} matches no case of ${name}]==])\n"
                      "endif()\n")
  math(EXPR index "${index} + 1")
  set_property(TARGET ${name} PROPERTY QIS_CASE_RULE_COUNT ${index})
  set_property(TARGET ${name} APPEND_STRING PROPERTY QIS_CASE_RULES "${rule}")
  set_property(TARGET ${name} APPEND_STRING PROPERTY QIS_CASE_RULE_CHECKS "${check}")
endfunction()

# Writes the file that CTest reads after the program's discovered cases, which labels each case and
# fails when a rule matched none of them (a program not built in the tree has none to match), or
# when a case's name holds a parameter that GoogleTest printed as its bytes ("N-byte object <...>"):
# those bytes (a pointer's among them) change from build to build, and with them the test's name.
function(_qis_write_case_labels name)
  get_target_property(labels ${name} QIS_TEST_LABELS)
  get_target_property(lists ${name} QIS_CASE_LISTS)
  get_target_property(rules ${name} QIS_CASE_RULES)
  get_target_property(checks ${name} QIS_CASE_RULE_CHECKS)
  get_target_property(count ${name} QIS_CASE_RULE_COUNT)
  list(JOIN labels " " labels)
  list(JOIN lists " " lists)
  set(unmatched "set(_qis_any_case FALSE)\n")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(APPEND unmatched "set(_qis_rule_${index}_matched FALSE)\n")
    endforeach()
  endif()
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_case_labels.cmake")
  file(WRITE "${file}"
       "${unmatched}"
       "foreach(_qis_case IN LISTS ${lists})\n"
       "  set(_qis_any_case TRUE)\n"
       "  if(_qis_case MATCHES [=[-byte object <]=])\n"
       "    message(FATAL_ERROR \"the test \${_qis_case} of ${name} is named after its parameter's bytes, which \"\n"
       "                        \"change from build to build: give the parameter's type a PrintTo that prints \"\n"
       "                        \"what the row is (GoogleTest prints a type it cannot print as its bytes)\")\n"
       "  endif()\n"
       "  set(_qis_labels ${labels})\n"
       "${rules}"
       "  set_tests_properties(\"\${_qis_case}\" PROPERTIES LABELS \"\${_qis_labels}\")\n"
       "endforeach()\n"
       "${checks}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
