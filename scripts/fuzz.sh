#!/usr/bin/env bash
# Builds one of the libFuzzer targets with clang and runs it for the given number of seconds
# (default 300) on a corpus seeded by the tests' builders. Not part of CI, which only replays
# each target's seeds (the fuzz-labelled tests).
#   scripts/fuzz.sh [seconds] [extra libFuzzer options...]
#   FUZZ_TARGET=container scripts/fuzz.sh ...   fuzzes container recognition instead of frames
#   FUZZ_TARGET=xml         metadata XML reading, validation and the write-and-read round trip
#   FUZZ_TARGET=value-text  the typed value text parsers and their write-and-read round trip
#   FUZZ_TARGET=xsd         the XSD subset reader
#   FUZZ_TARGET=look-file   the first-generation "QLOK" look file: load, save and load again
#   FUZZ_TARGET=metadata-atom  the first-generation metadata atoms: read, then write back
#   FUZZ_TARGET=dataset     the image-core dataset container and the dataset converters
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
  decode) dir=drudecoder/fuzz; fuzzer=drudecoder_fuzz; max_len=4096 ;;
  container) dir=drudecoder/fuzz; fuzzer=drudecoder_container_fuzz; max_len=16384 ;;
  xml) dir=src/QuorImageSdk/fuzz; fuzzer=quorimagesdk_xml_fuzz; max_len=8192; dict=xml.dict ;;
  value-text) dir=src/QuorImageSdk/fuzz; fuzzer=quorimagesdk_value_text_fuzz; max_len=512 ;;
  xsd) dir=src/QuorImageSdk/fuzz; fuzzer=quorimagesdk_xsd_fuzz; max_len=16384; dict=xml.dict ;;
  look-file) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_look_file_fuzz; max_len=262144 ;;
  metadata-atom) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_metadata_atom_fuzz; max_len=262144 ;;
  dataset) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_dataset_fuzz; max_len=65536 ;;
  *) echo "fuzz.sh: FUZZ_TARGET must be decode, container, xml, value-text, xsd, look-file, metadata-atom or dataset" >&2
     exit 2 ;;
esac
seeds="${fuzzer}_seeds"
options=()
if [ -n "${dict:-}" ]; then options+=("-dict=$dir/$dict"); fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DQIS_SANITIZE="address;undefined" \
  -DQIS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target "$fuzzer" "$seeds"

corpus="$build/corpus-$target"
mkdir -p "$corpus"
"$build/$dir/$seeds" "$corpus"
"$build/$dir/$fuzzer" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
  ${options[@]+"${options[@]}"} "$@"
