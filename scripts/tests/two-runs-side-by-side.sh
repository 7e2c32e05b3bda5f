#!/usr/bin/env bash
# Runs a GoogleTest program twice at once with one temporary folder (TMPDIR), as two test commands
# in two trees, or two CI jobs on one runner, do: test by test, both copies of each test started
# together, so that a test whose files had a fixed name there would meet its twin at once. Passes
# when every test passes in both copies and they leave nothing in that folder: each test's files
# live in a folder made for its run.
# Usage: two-runs-side-by-side.sh PROGRAM
set -uo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 PROGRAM" >&2
  exit 2
fi
program=$1
shared=$(mktemp -d)
trap 'rm -rf "$shared"' EXIT
# Open to other users, as the usual temporary folder is: some tests run a child as another user.
chmod 755 "$shared"
mkdir -m 1777 "$shared/tmp"
# The listing's suite lines end with a dot; a test's line is indented, a comment after its name.
mapfile -t tests < <("$program" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
if [ "${#tests[@]}" = 0 ]; then
  echo "two-runs-side-by-side: $program lists no test" >&2
  exit 1
fi
failed=0
for test in "${tests[@]}"; do
  TMPDIR="$shared/tmp" "$program" --gtest_filter="$test" >"$shared/first.log" 2>&1 &
  first=$!
  TMPDIR="$shared/tmp" "$program" --gtest_filter="$test" >"$shared/second.log" 2>&1 &
  second=$!
  for run in first second; do
    if ! wait "${!run}"; then
      echo "two-runs-side-by-side: $test failed in the $run copy:" >&2
      tail -n 15 "$shared/$run.log" >&2
      failed=1
    fi
  done
done
left=$(ls -A "$shared/tmp")
if [ -n "$left" ]; then
  echo "two-runs-side-by-side: the runs left in the temporary folder: $left" >&2
  failed=1
fi
if [ "$failed" = 0 ]; then
  echo "two-runs-side-by-side: ${#tests[@]} tests of $program, two copies of each at once, passed and left nothing behind"
fi
exit "$failed"
