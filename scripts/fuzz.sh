#!/usr/bin/env bash
# Builds one of the libFuzzer targets with clang and runs it for the given number of seconds
# (default 300) on a corpus seeded by the tests' builders. Not part of CI, which only replays
# each target's seeds (the fuzz-labelled tests).
#   scripts/fuzz.sh [seconds] [extra libFuzzer options...]
#   FUZZ_TARGET=container scripts/fuzz.sh ...   fuzzes container recognition instead of frames
#   FUZZ_TARGET=xml         metadata XML reading, validation and the write-and-read round trip, of documents
#                           and of trees built through the element interface
#   FUZZ_TARGET=value-text  the typed value text parsers and their write-and-read round trip
#   FUZZ_TARGET=xsd         the XSD subset reader
#   FUZZ_TARGET=look-file   the first-generation "QLOK" look file: load, save and load again
#   FUZZ_TARGET=metadata-atom  the first-generation metadata atoms: read, then write back
#   FUZZ_TARGET=dataset     the image-core dataset container and the dataset converters
#   FUZZ_TARGET=dataset-consumers  a loaded dataset read by every getter of the image cores
#   FUZZ_TARGET=look-file4  the third-generation "VKX3"/"VKX4" look files
#   FUZZ_TARGET=texture-file  the "TXQ2"/"KVQ1" texture files
#   FUZZ_TARGET=white-balance-text  the white-balance text tables
#   FUZZ_TARGET=unit-calibration-json  the unit-calibration JSON
#   FUZZ_TARGET=json-text   the image core's JSON text reading against the JSON library's own
#   FUZZ_TARGET=tbcc-blob   the "TBCC" colour-correction blob
#   FUZZ_TARGET=nd-filter-blob  the ND-filter correction dataset
#   FUZZ_TARGET=display-calibration  the display calibration blob
#   FUZZ_TARGET=transform   the module's transforms through the host sequence, from the example
#                           road's stage templates (TRANSFORM_FUZZ_GROUP=9, 10 or 11 keeps one group)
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
  dataset-consumers) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_dataset_consumers_fuzz; max_len=65536
    seeds=camera_image_core_dataset_fuzz_seeds ;;
  look-file4) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_look_file4_fuzz; max_len=262144
    seeds=camera_image_core_quor3_file_fuzz_seeds ;;
  texture-file) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_texture_file_fuzz; max_len=262144
    seeds=camera_image_core_quor3_file_fuzz_seeds ;;
  white-balance-text) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_white_balance_text_fuzz; max_len=65536
    seeds=camera_image_core_calibration_fuzz_seeds ;;
  unit-calibration-json) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_unit_calibration_json_fuzz
    max_len=65536; seeds=camera_image_core_calibration_fuzz_seeds ;;
  json-text) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_json_text_fuzz; max_len=4096 ;;
  tbcc-blob) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_tbcc_blob_fuzz; max_len=204800
    seeds=camera_image_core_calibration_fuzz_seeds ;;
  nd-filter-blob) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_nd_filter_blob_fuzz; max_len=4096
    seeds=camera_image_core_calibration_fuzz_seeds ;;
  display-calibration) dir=cameraimagecore/fuzz; fuzzer=camera_image_core_display_calibration_fuzz; max_len=2048 ;;
  transform) dir=QuorImageSdkTransforms/Cuda/fuzz; fuzzer=gputransforms_transform_fuzz; max_len=4096 ;;
  *) echo "fuzz.sh: FUZZ_TARGET must be decode, container, xml, value-text, xsd, look-file, metadata-atom, dataset," \
          "dataset-consumers, look-file4, texture-file, white-balance-text, unit-calibration-json, json-text," \
          "tbcc-blob, nd-filter-blob, display-calibration or transform" >&2
     exit 2 ;;
esac
seeds="${seeds:-${fuzzer}_seeds}"
options=()
if [ -n "${dict:-}" ]; then options+=("-dict=$dir/$dict"); fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DQIS_SANITIZE="address;undefined" \
  -DQIS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target "$fuzzer" "$seeds"

# AddressSanitizer keeps the allocation and free stack of every block in a depot that it never
# frees, each distinct stack once. Its fast unwinder follows frame pointers, which the system's
# libraries (libstdc++, jsoncpp, protobuf, ...) do not keep: past the first frame in such a library
# it reads whatever the stack holds, so nearly every block allocated there records a new stack.
# With the default 30 frames the depot grew by kilobytes a run (json-text: 5 million stacks, 280 MB, in
# 250,000 runs) until libFuzzer's RSS limit ended the run as if the target had run out of memory.
# Two frames, the allocator and the function that called it, are always read right: the depot stays
# at a few hundred stacks. A report then shows only that function of a block's allocation and free;
# for the whole stacks, read right, run the saved input through the target again with
# ASAN_OPTIONS=fast_unwind_on_malloc=0. ASAN_OPTIONS given to this script come after, and win.
export ASAN_OPTIONS="malloc_context_size=2${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

corpus="$build/corpus-$target${TRANSFORM_FUZZ_GROUP:+-$TRANSFORM_FUZZ_GROUP}"
mkdir -p "$corpus"
"$build/$dir/$seeds" "$corpus"
# As in CI: an empty and a one-byte input, which a target must take before it can fuzz.
: > "$corpus/empty"
printf Q > "$corpus/one-byte"
"$build/$dir/$fuzzer" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
  ${options[@]+"${options[@]}"} "$@"
