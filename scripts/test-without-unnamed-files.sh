#!/usr/bin/env bash
# Runs the example hosts' file tests (examples_png_tests of the build tree given, build/dev by
# default) once more with their folders on a file system that makes no unnamed files (O_TMPFILE):
# a FUSE view (bindfs) of a fresh folder, where a file replacement names its new file at once.
# bindfs reaches a file through its name, so a file used after its name is removed (an unlinked file
# opened again through /proc, an fsync once the folder holding the file is removed) fails there as no
# kernel file system fails: the three tests that do that are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

tree=${1:-build/dev}
program="$tree/examples/tests/examples_png_tests"
backing="$tree/without-unnamed-files/backing"
view="$tree/without-unnamed-files/view"
leftOut=FileReplacementTest.ADescriptorOrAPipeIsWrittenInPlace:FileReplacementTest.AnotherProcessesDeletedFileIsRefused:NewFoldersTest.FoldersRemovedAtEveryAttemptFailTheCommitOnceTheAttemptsRunOut

if mountpoint -q "$view"; then
  fusermount -u "$view"
fi
rm -rf "$backing"
mkdir -p "$backing" "$view"
bindfs -o hard_remove "$backing" "$view"
trap 'fusermount -u "$view"' EXIT
if python3 -c 'import os, sys; os.close(os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY))' "$view" 2>/dev/null; then
  echo "test-without-unnamed-files: $view makes unnamed files: nothing to test" >&2
  exit 1
fi
TMPDIR="$(realpath "$view")" "$program" --gtest_filter="-$leftOut"
