#!/usr/bin/env bash
# Sets up and builds the deliverables (release build), then runs the example host on the
# freshly built plug-in folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
echo "built: build/release/plugins/libgputransforms.9.0.1.so and build/release/drudecoder/libdrudecoder.so.5"

# The main job: bring the SDK up with the built plug-in folder and list what it offers.
build/release/examples/list_platforms build/release/plugins
