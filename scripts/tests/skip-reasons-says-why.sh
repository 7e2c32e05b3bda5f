#!/usr/bin/env bash
# Checks that scripts/skip-reasons.sh sums up a ctest log's skipped tests in one line, most frequent
# reason first, from GoogleTest's skip messages and from a skip expression where no message came,
# and says nothing of a log without a skipped test.
set -euo pipefail
scripts="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A test of the log: its name, its output lines (joined by |) and how it ended.
entry() {
  printf '%s\n' "1/9 Testing: $1" "1/9 Test: $1" "Command: \"program\"" "Output:" \
    "----------------------------------------------------------"
  tr '|' '\n' <<<"$2"
  printf '%s\n' "<end of output>" "Test time =   0.01 sec" "----------------------------------------------------------"
  if [ "$3" = passed ]; then
    echo "Test Passed."
  else
    printf '%s\n' "Test Pass Reason:" "Skip regular expression found in output. Regex=[$3]"
  fi
  echo "\"$1\" end time: Dec 14 19:31 UTC"
}
skip='\[  SKIPPED \]'
{
  entry a.One "[ RUN      ] One|t.cpp:28: Skipped|no CUDA device|[  SKIPPED ] One (0 ms)" "$skip"
  entry a.Two "[ RUN      ] Two|[       OK ] Two (0 ms)" passed
  entry a.Three "[ RUN      ] Three|t.cpp:42: Skipped|needs two CUDA devices|[  SKIPPED ] Three (0 ms)" "$skip"
  entry a.Four "[ RUN      ] Four|t.cpp:28: Skipped|no CUDA device|[  SKIPPED ] Four (0 ms)" "$skip"
  entry road.AllCases "the CUDA platform is not supported here: no device" "the CUDA platform is not supported here"
} >"$work/skips.log"
entry a.Two "[ RUN      ] Two|[       OK ] Two (0 ms)" passed >"$work/none.log"

failed=0
expect() {
  local got
  got=$(bash "$scripts/skip-reasons.sh" "$1" test-cuda)
  if [ "$got" != "$2" ]; then
    printf 'skip-reasons-says-why: %s:\n  expected: %s\n  got:      %s\n' "$1" "$2" "$got" >&2
    failed=1
  fi
}
expect "$work/skips.log" \
  "test-cuda: 4 tests skipped: no CUDA device (2); needs two CUDA devices (1); the CUDA platform is not supported here (1)"
expect "$work/none.log" ""
exit "$failed"
