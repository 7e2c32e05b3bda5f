#!/usr/bin/env bash
# Fails when a C++ or CUDA source of the project (scripts/list-sources.sh: the tracked files, or outside
# a git checkout those that .gitignore does not leave out) differs from what clang-format makes of it, or when a kernel
# spells a minimum or maximum that the CPU stand-in computes otherwise than a GPU (check-kernel-spellings.sh).
# Run `scripts/check-format.sh --fix` to reformat those files in place.
set -euo pipefail
cd "$(dirname "$0")/.."

list=$(bash scripts/list-sources.sh '*.cpp' '*.h' '*.cu' '*.cuh' '*.c')
mapfile -t files <<<"$list"
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}" </dev/null
  exit 0
fi
bash scripts/check-kernel-spellings.sh
if ! clang-format --dry-run -Werror "${files[@]}" </dev/null; then
  echo "check-format: the files above are not formatted; run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
