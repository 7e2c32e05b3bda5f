#!/usr/bin/env bash
# Runs the example hosts' file tests (examples_png_tests of the build tree given, build/dev by
# default) once more as on a file system that makes no unnamed files (O_TMPFILE), where a file
# replacement names its new file at once: the tree's libqis_refuse_unnamed_files.so, preloaded, fails
# every open of an unnamed file as such a file system does. That needs no privilege and no device,
# and every test runs. The run fails unless the preload refused an unnamed file in the program, so
# that it cannot pass having tested nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=$(realpath "${1:-build/dev}")
program="$tree/examples/tests/examples_png_tests"
preload="$tree/examples/tests/libqis_refuse_unnamed_files.so"
if [ ! -e "$preload" ]; then
  echo "test-without-unnamed-files: no $preload: build the target qis_refuse_unnamed_files" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
record="$scratch/unnamed-file-refused"
# After whatever is preloaded already: a sanitizer's runtime loaded as a library must come first.
REFUSE_UNNAMED_FILES_RECORD="$record" LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$preload" "$program"
if [ ! -e "$record" ]; then
  echo "test-without-unnamed-files: $program made unnamed files with $preload preloaded: nothing was tested" >&2
  exit 1
fi
echo "test-without-unnamed-files: $program passed with $(basename "$preload") preloaded, which refused its unnamed files"

