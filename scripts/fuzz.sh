#!/usr/bin/env bash
# Builds the decoder's libFuzzer target with clang and runs it for the given number of seconds
# (default 300) on a corpus seeded by the tests' frame builder. Not part of CI.
#   scripts/fuzz.sh [seconds] [extra libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
shift || true

need=()
command -v clang++ >/dev/null || need+=(clang)
if ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  need+=(libclang-rt-14-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DQIS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target drudecoder_fuzz drudecoder_fuzz_seeds

corpus="$build/corpus"
mkdir -p "$corpus"
"$build/drudecoder/fuzz/drudecoder_fuzz_seeds" "$corpus"
"$build/drudecoder/fuzz/drudecoder_fuzz" "$corpus" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$@"
