#!/usr/bin/env bash
# Runs clang-tidy's naming checks (.clang-tidy) over the given sources, or over every compiled source
# of the dev build, from its compile_commands.json. Needs Debian's clang-tidy package; not part of the test command.
#   scripts/tidy.sh [files...]
# Every warning it speaks of is shown. Clang counts the warnings of every header a source reads and
# ends each source with "N warnings generated.", while clang-tidy shows only those in the folders of
# .clang-tidy's HeaderFilterRegex: the warnings in the C++ library's and GoogleTest's headers, and in
# the headers that keep an outside interface's names (the stand-in's CUDA headers in cudacpu/include,
# the decoder's C header), are left out, and so is that count. The exit status is clang-tidy's, and 1
# when it shows a warning (clang-tidy itself exits 0 on warnings).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/dev/compile_commands.json ]; then
  cmake --preset dev >/dev/null
fi
# Clang's count of the warnings (and errors, which are all shown) of one source; nothing else is
# taken out.
without_counts() { grep -v -E '^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$' || true; }
shown="$(mktemp)"
trap 'rm -f "$shown"' EXIT
if [ $# -gt 0 ]; then
  clang-tidy -p build/dev --quiet "$@" 2>&1 | without_counts | tee "$shown"
else
  run-clang-tidy -p build/dev -quiet -j "$(nproc)" \
    "^$(pwd)/(src|cudacpu|drudecoder|QuorImageSdkTransforms|cameraimagecore|examples|fuzzsupport)/" 2>&1 |
    without_counts | tee "$shown"
fi
if grep -q -E ': (warning|error): ' "$shown"; then
  exit 1
fi
