#!/usr/bin/env bash
# Runs clang-tidy's naming checks (.clang-tidy) over the given sources, or over every compiled source
# of the dev build, from its compile_commands.json. Needs Debian's clang-tidy package; not part of the test command.
#   scripts/tidy.sh [files...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/dev/compile_commands.json ]; then
  cmake --preset dev >/dev/null
fi
if [ $# -gt 0 ]; then
  exec clang-tidy -p build/dev --quiet "$@"
fi
exec run-clang-tidy -p build/dev -quiet -j "$(nproc)" "^$(pwd)/(src|cudacpu|drudecoder|QuorImageSdkTransforms|cameraimagecore|examples|fuzzsupport)/"
