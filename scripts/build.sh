#!/usr/bin/env bash
# Sets up and builds the deliverables (release build) with the example programs, then lists the
# compute platforms and develops a synthetic clip into build/release/developed.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
source scripts/compiler-cache.sh
cmake --preset release
# Only what this script delivers and runs; scripts/test.sh builds the tests and benchmarks.
cmake --build --preset release -j "$(nproc)" --target gputransforms drudecoder list_platforms make_synthetic_clip \
  develop_clip
echo "built: build/release/plugins/libgputransforms.9.0.1.so and build/release/drudecoder/libdrudecoder.so.5"

# Bring the SDK up with the built plug-in folder and list what it offers.
build/release/examples/list_platforms build/release/plugins

# The main job: a synthetic 1024 x 576 RAW clip, developed by the module's transforms.
build/release/examples/make_synthetic_clip build/release/synthetic-clip gen3 1024 576
build/release/examples/develop_clip --plugins build/release/plugins build/release/synthetic-clip \
  build/release/developed.png
