#!/usr/bin/env bash
# Builds every kernel with nvcc (the cuda preset, one real architecture to keep it quick) so that
# the kernels stay valid CUDA, and runs the tests of that build; device tests skip without a GPU.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/compiler-cache.sh

nvcc=${CUDACXX:-/usr/local/cuda/bin/nvcc}
if [ ! -x "$nvcc" ]; then
  echo "test-cuda: no nvcc at $nvcc; the nvcc build is skipped" >&2
  exit 0
fi

jobs=$(nproc)
cmake --preset cuda -DCMAKE_CUDA_COMPILER="$nvcc" -DCMAKE_CUDA_ARCHITECTURES=75-real
# The modules that carry kernels and what the tests labelled cuda start: the kernels' tests, and the
# example host with its road test, which must say why it skips where the real runtime finds no GPU;
# the rest of the tree has no device code and is built and tested in the other configurations.
cmake --build --preset cuda -j "$jobs" --target gputransforms drudecoder qis_tests_cuda
ctest --preset cuda -j "$jobs"
# Why tests skipped (without a GPU, most of them: no CUDA device), in one line of this log.
bash scripts/skip-reasons.sh build/cuda/Testing/Temporary/LastTest.log test-cuda
# Each of the modules' kernels holds as much static shared memory under the CPU stand-in (counted
# by the dev build) as nvcc gives it (the device code's .nv.shared sections in the objects).
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target static_shared_check
mapfile -t kernelObjects < <(find build/cuda/QuorImageSdkTransforms/Cuda/CMakeFiles/gputransforms_objects.dir \
  build/cuda/drudecoder/CMakeFiles/drudecoder_objects.dir -name '*.cu.o' | sort)
build/dev/static_shared_check "${kernelObjects[@]}"
