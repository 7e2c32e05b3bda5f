#!/usr/bin/env bash
# scripts/tests/test-in-no-run-is-refused.sh <run>...
# Checks the test command's wiring on a project of its own that adds its tests through
# cmake/ProjectTesting.cmake: a test program labelled with no run, or with none at all, or whose
# cases a rule leaves in no run, fails the configuration, naming it; a test added by hand that is in
# no run fails scripts/check-test-runs.sh, naming it; and a rule moves the cases it matches from one
# run to another, building the program for both runs.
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
  qis_label_test_cases(sample_tests MATCHING "Moved" \${RULE})
endif()
add_test(NAME by_hand COMMAND true)
if(BY_HAND_LABELS)
  set_tests_properties(by_hand PROPERTIES LABELS "\${BY_HAND_LABELS}")
endif()
CMAKE
cat >"$work/src/SampleTest.cpp" <<'CPP'
#include <gtest/gtest.h>
TEST(Sample, Kept) {}
TEST(Sample, Moved) {}
CPP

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
  if ! grep -q "$expected" "$work/$tree.log"; then
    echo "FAIL: configuring with $* did not say \"$expected\":" >&2
    cat "$work/$tree.log" >&2
    exit 1
  fi
}

refused no-run "the label slow is no run" -DPROGRAM_LABELS=slow
refused one-of-two "the label relase is no run" "-DPROGRAM_LABELS=unit;relase"
refused no-label "test program sample_tests has no label" -DPROGRAM_LABELS=
refused rule-leaves-none "the cases of sample_tests matching Moved has no label" -DPROGRAM_LABELS=release \
  "-DRULE=REMOVE;release"
refused rule-adds-no-run "the label slow is no run" -DPROGRAM_LABELS=release "-DRULE=ADD;slow"

configure by-hand -DPROGRAM_LABELS=release
if bash "$scripts/check-test-runs.sh" "$work/by-hand" "${runs[@]}" >"$work/by-hand-check.log" 2>&1; then
  echo "FAIL: check-test-runs passed a test added by hand without a label" >&2
  exit 1
fi
grep -q "in no run of the test command: by_hand (labels: none)" "$work/by-hand-check.log" || {
  echo "FAIL: check-test-runs did not name the test in no run:" >&2
  cat "$work/by-hand-check.log" >&2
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
echo "test-in-no-run-is-refused: a test in no run is refused, and a rule moves the cases it matches"
