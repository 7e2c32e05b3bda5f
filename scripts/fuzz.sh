#!/usr/bin/env bash
# Builds one of the decoder's libFuzzer targets with clang and runs it for the given number of
# seconds (default 300) on a corpus seeded by the tests' builders. Not part of CI.
#   scripts/fuzz.sh [seconds] [extra libFuzzer options...]
#   FUZZ_TARGET=container scripts/fuzz.sh ...   fuzzes container recognition instead of frames
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
shift || true
target="${FUZZ_TARGET:-decode}"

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

case "$target" in
  decode) fuzzer=drudecoder_fuzz; seeds=drudecoder_fuzz_seeds; max_len=4096 ;;
  container) fuzzer=drudecoder_container_fuzz; seeds=drudecoder_container_fuzz_seeds; max_len=16384 ;;
  *) echo "fuzz.sh: FUZZ_TARGET must be decode or container" >&2; exit 2 ;;
esac

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DQIS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target "$fuzzer" "$seeds"

corpus="$build/corpus-$target"
mkdir -p "$corpus"
"$build/drudecoder/fuzz/$seeds" "$corpus"
"$build/drudecoder/fuzz/$fuzzer" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 "$@"
