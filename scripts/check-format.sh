#!/usr/bin/env bash
# Fails when a tracked C++ or CUDA source differs from what clang-format makes of it, or when a kernel
# spells a minimum or maximum that the CPU stand-in computes otherwise than a GPU (check-kernel-spellings.sh).
# Run `scripts/check-format.sh --fix` to reformat those files in place.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cu' '*.cuh' '*.c')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bash scripts/check-kernel-spellings.sh
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "check-format: the files above are not formatted; run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
