#!/usr/bin/env bash
# scripts/tests/test-in-no-run-is-refused.sh <run>...
# Checks the test command's wiring on a project of its own that adds its tests through
# cmake/ProjectTesting.cmake and by hand: a test labelled with no run (a misspelt one among runs
# too), or with none at all, or whose cases a rule leaves in no run, fails the configuration, naming
# it, whether a test program or a test added by hand; a rule on a program that runs its cases in one
# process fails it with a line saying why; a rule that matches no case fails CTest's reading of the
# built tree, naming the rule, and scripts/check-test-runs.sh with a line that says so; a label set
# after the configuration that is no run fails scripts/check-test-runs.sh, naming it; a rule moves
# the cases it matches from one run to another, building the program for both runs; and a table of
# cases whose parameter GoogleTest prints as its bytes fails CTest's reading of the built tree,
# naming the case, until its type has a PrintTo.
set -euo pipefail
scripts="$(cd "$(dirname "$0")/.." && pwd)"
runs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/src"
cat >"$work/src/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(TestRuns LANGUAGES CXX)
set(QIS_BUILD_TESTS ON)
list(APPEND CMAKE_MODULE_PATH "$scripts/../cmake")
include(ProjectTesting)
add_library(qis_options INTERFACE)
add_library(qis_test_support INTERFACE)
qis_add_test_executable(sample_tests SOURCES SampleTest.cpp LABELS \${PROGRAM_LABELS})
if(RULE)
  if(NOT RULE_MATCHING)
    set(RULE_MATCHING Moved)
  endif()
  qis_label_test_cases(sample_tests MATCHING "\${RULE_MATCHING}" \${RULE})
endif()
if(ONE_PROCESS_RULE)
  qis_add_test_executable(one_process_tests SOURCES SampleTest.cpp LABELS release ONE_PROCESS)
  qis_label_test_cases(one_process_tests MATCHING "Moved" \${ONE_PROCESS_RULE})
endif()
if(PARAMETERS)
  qis_add_test_executable(table_tests SOURCES TableTest.cpp LABELS unit)
  target_compile_definitions(table_tests PRIVATE \${PARAMETERS})
endif()
add_test(NAME by_hand COMMAND true)
set_tests_properties(by_hand PROPERTIES LABELS "\${BY_HAND_LABELS}")
# A test added when CTest reads the tests, as a program's discovered cases are, after the
# configuration's check.
if(DEFINED LATE_LABELS)
  file(WRITE "\${CMAKE_BINARY_DIR}/late_labels.cmake"
       "add_test(late true)\\nset_tests_properties(late PROPERTIES LABELS [[\${LATE_LABELS}]])\\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "\${CMAKE_BINARY_DIR}/late_labels.cmake")
endif()
CMAKE
cat >"$work/src/SampleTest.cpp" <<'CPP'
#include <gtest/gtest.h>
TEST(Sample, Kept) {}
TEST(Sample, Moved) {}
CPP
cat >"$work/src/TableTest.cpp" <<'CPP'
#include <gtest/gtest.h>
#include <ostream>
struct Row {
    const char* name;
    int value;
};
#ifdef PRINTED
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }
#endif
class Table : public ::testing::TestWithParam<Row> {};
TEST_P(Table, Holds) { EXPECT_GT(GetParam().value, 0); }
INSTANTIATE_TEST_SUITE_P(Rows, Table, ::testing::Values(Row{"One", 1}, Row{"Two", 2}));
CPP

# says <log> <text>: the log holds the text; CMake wraps its messages, so the text is looked for in the
# log's words joined by single blanks.
says() { tr -s '\n ' '  ' <"$1" | grep -qF "$2"; }
# configure <tree> <cmake options>...: the project configured into a fresh tree, its output kept.
configure() {
  local tree=$work/$1
  shift
  cmake -S "$work/src" -B "$tree" -G Ninja "$@" >"$tree.log" 2>&1
}
refused() {
  local tree=$1 expected=$2
  shift 2
  if configure "$tree" "$@"; then
    echo "FAIL: the project configured with $*" >&2
    exit 1
  fi
  if ! says "$work/$tree.log" "$expected"; then
    echo "FAIL: configuring with $* did not say \"$expected\":" >&2
    cat "$work/$tree.log" >&2
    exit 1
  fi
}

refused no-run "the label slow is no run" -DPROGRAM_LABELS=slow -DBY_HAND_LABELS=unit
refused one-of-two "the label relase is no run" "-DPROGRAM_LABELS=unit;relase" -DBY_HAND_LABELS=unit
refused no-label "test program sample_tests has no label" -DPROGRAM_LABELS= -DBY_HAND_LABELS=unit
refused rule-leaves-none "the cases of sample_tests matching Moved has no label" -DPROGRAM_LABELS=release \
  -DBY_HAND_LABELS=unit "-DRULE=REMOVE;release"
refused rule-adds-no-run "the label slow is no run" -DPROGRAM_LABELS=release -DBY_HAND_LABELS=unit "-DRULE=ADD;slow"
refused by-hand-no-label "test by_hand has no label" -DPROGRAM_LABELS=release
refused by-hand-misspelt "test by_hand: the label relase is no run" -DPROGRAM_LABELS=release \
  "-DBY_HAND_LABELS=unit;relase"
refused one-process-rule "one_process_tests runs its cases in one process (ONE_PROCESS)" -DPROGRAM_LABELS=release \
  -DBY_HAND_LABELS=unit "-DONE_PROCESS_RULE=ADD;tsan"

# check-test-runs.sh <tree> <expected line>: the check fails on the tree, saying the line.
check_refuses() {
  local tree=$1 expected=$2
  if bash "$scripts/check-test-runs.sh" "$work/$tree" "${runs[@]}" >"$work/$tree-check.log" 2>&1; then
    echo "FAIL: check-test-runs passed $tree" >&2
    exit 1
  fi
  says "$work/$tree-check.log" "$expected" || {
    echo "FAIL: check-test-runs did not say \"$expected\" of $tree:" >&2
    cat "$work/$tree-check.log" >&2
    exit 1
  }
}
configure late-misspelt -DPROGRAM_LABELS=release -DBY_HAND_LABELS=unit "-DLATE_LABELS=unit;relase"
check_refuses late-misspelt "late (labels: relase unit; no run: relase)"
configure late-none -DPROGRAM_LABELS=release -DBY_HAND_LABELS=unit -DLATE_LABELS=
check_refuses late-none "late (labels: none)"

# A rule that matches no case of its built program stops CTest, naming the rule; before the build
# there are no cases to match.
configure unmatched -DPROGRAM_LABELS=release -DBY_HAND_LABELS=unit "-DRULE=ADD;tsan" -DRULE_MATCHING=Renamed
ctest --test-dir "$work/unmatched" -N >/dev/null
cmake --build "$work/unmatched" --target qis_tests_release >"$work/unmatched-build.log" 2>&1 || {
  cat "$work/unmatched-build.log" >&2
  exit 1
}
if ctest --test-dir "$work/unmatched" -N >"$work/unmatched-ctest.log" 2>&1; then
  echo "FAIL: CTest read a tree whose rule matches no case" >&2
  exit 1
fi
says "$work/unmatched-ctest.log" \
  "qis_label_test_cases(sample_tests MATCHING Renamed) in $work/src/CMakeLists.txt matches no case of sample_tests" || {
  echo "FAIL: CTest did not name the rule that matches no case:" >&2
  cat "$work/unmatched-ctest.log" >&2
  exit 1
}
# The check of the runs says so too, with CTest's messages, and no more.
check_refuses unmatched "check-test-runs: CTest cannot read the tests of $work/unmatched"
says "$work/unmatched-check.log" "matches no case of sample_tests" &&
  ! grep -q Traceback "$work/unmatched-check.log" || {
  echo "FAIL: check-test-runs did not give CTest's message alone of a tree it cannot read:" >&2
  cat "$work/unmatched-check.log" >&2
  exit 1
}

# A table whose parameter GoogleTest prints as its bytes (a pointer among them) stops CTest, naming
# the case; with a PrintTo its cases are named after the rows.
configure bytes -DPROGRAM_LABELS=release -DBY_HAND_LABELS=unit -DPARAMETERS=BYTES
cmake --build "$work/bytes" --target qis_tests_unit >"$work/bytes-build.log" 2>&1 || {
  cat "$work/bytes-build.log" >&2
  exit 1
}
if ctest --test-dir "$work/bytes" -N >"$work/bytes-ctest.log" 2>&1; then
  echo "FAIL: CTest read a tree whose test names hold a parameter's bytes" >&2
  exit 1
fi
says "$work/bytes-ctest.log" "the test table_tests.Rows/Table.Holds/16-byte object <" &&
  says "$work/bytes-ctest.log" "is named after its parameter's bytes" || {
  echo "FAIL: CTest did not name the case named after its parameter's bytes:" >&2
  cat "$work/bytes-ctest.log" >&2
  exit 1
}
configure printed -DPROGRAM_LABELS=release -DBY_HAND_LABELS=unit -DPARAMETERS=PRINTED
cmake --build "$work/printed" --target qis_tests_unit >"$work/printed-build.log" 2>&1 || {
  cat "$work/printed-build.log" >&2
  exit 1
}
printed=$(ctest --test-dir "$work/printed" -N -L '^unit$' | sed -n 's/^ *Test *#[0-9]*: \(table_tests.*\)/\1/p' |
  tr '\n' ' ')
[ "$printed" = "table_tests.Rows/Table.Holds/One table_tests.Rows/Table.Holds/Two " ] || {
  echo "FAIL: the printed table's cases are $printed" >&2
  exit 1
}

configure moved -DPROGRAM_LABELS=release "-DRULE=ADD;tsan;REMOVE;release" -DBY_HAND_LABELS=unit
bash "$scripts/check-test-runs.sh" "$work/moved" "${runs[@]}" >/dev/null
# The rule's run builds the program too; its cases are labelled once it is built.
for run in release tsan; do
  ninja -C "$work/moved" -t query "qis_tests_$run" | grep "sample_tests" >/dev/null || {
    echo "FAIL: qis_tests_$run does not build sample_tests" >&2
    exit 1
  }
done
cmake --build "$work/moved" --target qis_tests_tsan >"$work/moved-build.log" 2>&1 || {
  cat "$work/moved-build.log" >&2
  exit 1
}
listed() { ctest --test-dir "$work/moved" -N -L "^$1\$" | sed -n 's/^ *Test *#[0-9]*: //p' | tr '\n' ' '; }
[ "$(listed release)" = "sample_tests.Sample.Kept " ] || { echo "FAIL: release takes $(listed release)" >&2; exit 1; }
[ "$(listed tsan)" = "sample_tests.Sample.Moved " ] || { echo "FAIL: tsan takes $(listed tsan)" >&2; exit 1; }
bash "$scripts/check-test-runs.sh" "$work/moved" "${runs[@]}" >/dev/null
echo "test-in-no-run-is-refused: a test in no run or with a label that is no run is refused, a rule that matches"
echo "no case is refused, a rule moves the cases it matches, and a case named after its parameter's bytes is refused"
