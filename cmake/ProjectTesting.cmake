# qis_add_test_executable(NAME SOURCES ... LIBRARIES ... [LABELS ...] [PROPERTIES name value ...] [ONE_PROCESS])
# One GoogleTest executable per component, registered with CTest: each case is a test of its own,
# run in a process of its own. With ONE_PROCESS the whole program is the one test NAME.AllCases,
# for cases that share what the program sets up once (a gtest environment) and would otherwise
# each set it up again.
if(QIS_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(qis_add_test_executable name)
  if(NOT QIS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ONE_PROCESS" "" "SOURCES;LIBRARIES;LABELS;PROPERTIES" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} qis_options qis_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name}.AllCases COMMAND ${name})
    set_tests_properties(${name}.AllCases PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES}
                     DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
