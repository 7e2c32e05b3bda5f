#!/usr/bin/env bash
# Sets up and builds the deliverables (release build).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
echo "built: build/release/plugins/libgputransforms.9.0.1.so and build/release/drudecoder/libdrudecoder.so.5"
