#!/usr/bin/env bash
# Sets up, builds and runs every test: the dev build (AddressSanitizer and UndefinedBehaviorSanitizer,
# CPU stand-in for CUDA), then the tsan build (ThreadSanitizer) so that data races stay caught, then the
# release build, the install test, the stand-in's tests in the release build, the kernel tests there
# in two more thread orders, then the nvcc build. Every source is compiled by both compilers: the dev
# build, all of it (the benchmark programs too, built but not run), by clang; the release build, all
# of it too (what it does not run, front end alone), and the tsan build by g++.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
source scripts/compiler-cache.sh
# The one step that may not run here, said before the long builds: the nvcc build at the end.
nvcc=${CUDACXX:-/usr/local/cuda/bin/nvcc}
if [ ! -x "$nvcc" ]; then
  echo "test: no nvcc at $nvcc: the nvcc build at the end will be skipped (it needs the CUDA toolkit)" >&2
fi
bash scripts/check-format.sh

jobs=$(nproc)
cmake --preset dev
cmake --build --preset dev -j "$jobs"
# All but the install test, which builds a release tree of the deliverables: it runs after the
# release build, whose objects that tree shares through the compiler cache.
ctest --preset dev -j "$jobs" -LE install
# The example hosts' file tests once more where the file system makes no unnamed files.
bash scripts/test-without-unnamed-files.sh build/dev
cmake --preset tsan
# Under ThreadSanitizer only the programs whose tests drive threads, streams and queues are built
# and run: the stand-in, the SDK's runtime, the decoder's CUDA path, the transform instances and
# renderers, the loaded module, and the image-core tests that drive it from several threads. The
# test preset leaves out their full-frame stand-in kernels (minutes each under ThreadSanitizer) and
# the transforms' kernel value tests (single-stream work checked in the dev build) and the stand-in's
# blocks refused their memory (one OS thread's bookkeeping, each case a process started afresh).
cmake --build --preset tsan -j "$jobs" --target camera_image_core_thread_tests cudacpu_tests drudecoder_tests \
  gputransforms_tests gputransforms_module_tests quorimagesdk_tests
ctest --preset tsan -j "$jobs"
# Builds without sanitizers park threads at barriers through a path of their own: run the
# stand-in's tests in the release build too. The programs run below and the deliverables with the
# example hosts (which the install test builds again) are built there; every other source, the other
# tests, fuzz targets and the benchmark programs (those are run by hand), goes through g++'s front
# end alone, so that g++ compiles each source that clang compiles in the dev build without the cost
# of optimising and linking what is not run.
release_targets=(cudacpu_tests cudacpu_allocation_tests cudacpu_early_launch_tests cudacpu_plain_cuda_tests
  cudacpu_many_cpus_tests cudacpu_sixteen_cpus_tests cudacpu_budget_stress drudecoder_tests gputransforms_tests
  examples_road_tests examples_limit_tests examples_memory_shortage_tests examples_session_budget_tests
  examples_host_locale_tests examples_load_refusal_tests examples_road_refusal_tests examples_bring_up_refusal_tests
  examples_program_refusal_tests dru_write_sample_frame
  gputransforms drudecoder quorimagesdk list_platforms make_synthetic_clip develop_clip)
cmake --preset release
cmake --build --preset release -j "$jobs" --target "${release_targets[@]}"
bash scripts/check-other-sources.sh build/release "$jobs" "${release_targets[@]}"
ctest --preset dev -j "$jobs" -L install
# The stand-in's tests, its budget's stress program among them (about a minute: the host patterns
# that outgrew the budget, at full size, which the sanitizer builds run smaller).
ctest --test-dir build/release/cudacpu -j "$jobs"
# develop_clip under address-space and thread limits, and a host whose frame cannot have its memory
# (AddressSanitizer cannot run under an address-space limit); the developed picture under a host's
# locale, in a tree whose device memory starts unfilled, so that only the bytes that the kernels
# write are compared; each allocation of the module's and the decoder's load refused in turn, and a
# sample of the allocations of a host's platform calls, chain creation and first three frames refused
# in turn, each allocation of the SDK's bring-up and shut-down, and the example programs' allocations
# refused through a preload (the sweeps replace the allocation functions, which the sanitizers own);
# and clip after clip on a session of its own, whose leftover mappings only a build without
# sanitizers would show.
ctest --test-dir build/release \
  -R '^examples_(limit|memory_shortage|session_budget|host_locale|load_refusal|road_refusal|bring_up_refusal|program_refusal)_tests\.' \
  -j "$jobs"
# A GPU runs a block's threads between two barriers in any order; the runs above use index order.
# The kernel tests (the stand-in's, the transforms' kernels and renderers, the decoder's CUDA path
# and the development road) run once more with each block's threads in reverse and in a shuffled
# order, so that a missing barrier fails here.
ctest --preset thread-order-reverse -j "$jobs"
ctest --preset thread-order-shuffle -j "$jobs"
bash scripts/test-cuda.sh
