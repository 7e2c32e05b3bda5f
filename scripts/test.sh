#!/usr/bin/env bash
# Sets up, builds and runs every test: the dev build (sanitizers, CPU stand-in for CUDA).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check-format.sh

jobs=$(nproc)
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
bash scripts/test-cuda.sh
