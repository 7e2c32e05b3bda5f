#!/usr/bin/env bash
# Sets up, builds and runs every test. Each run of the test command takes the tests labelled with its
# name, and each tree builds only what its runs start, through the targets qis_tests_<run>
# (cmake/ProjectTesting.cmake): the dev tree (AddressSanitizer and UndefinedBehaviorSanitizer, CPU
# stand-in for CUDA) runs unit and fuzz; the tsan tree (ThreadSanitizer) tsan, so that data races stay
# caught; the release tree release, then the install test, then the release tree's thread-order runs;
# then the nvcc build runs cuda. Every source is compiled by both compilers: the dev tree by clang, the
# release tree by g++, each passing what it does not build through its compiler's front end.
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
cmake --build --preset dev -j "$jobs" --target qis_tests_unit qis_tests_fuzz qis_tests_install
# The rest of the tree through clang's front end alone: the benchmark programs (run by hand) and the
# release-only test programs, whose every case skips under the sanitizers.
bash scripts/check-other-sources.sh build/dev "$jobs" qis_tests_unit qis_tests_fuzz qis_tests_install
# All but the install test, which builds a release tree of the deliverables: it runs after the
# release build, whose objects that tree shares through the compiler cache.
ctest --preset dev -j "$jobs"
# The example hosts' file tests once more where the file system makes no unnamed files.
bash scripts/test-without-unnamed-files.sh build/dev
# Under ThreadSanitizer the tests that drive threads, streams and queues: the tree builds only their
# programs (tests of single-threaded work are programs of their own, which run in the dev tree).
cmake --preset tsan
cmake --build --preset tsan -j "$jobs" --target qis_tests_tsan
ctest --preset tsan -j "$jobs"
# Builds without sanitizers park threads at barriers through a path of their own, and own the
# allocation functions and the address space: the release tree builds the programs of its runs and
# the deliverables with the example hosts (which the install test builds again, sharing the objects
# through the compiler cache); every other source, the other tests, fuzz targets and the benchmark
# programs, goes through g++'s front end alone, so that g++ compiles each source that clang compiles
# in the dev tree without the cost of optimising and linking what is not run.
release_targets=(qis_tests_release qis_tests_thread-order gputransforms drudecoder quorimagesdk list_platforms
  make_synthetic_clip develop_clip)
cmake --preset release
cmake --build --preset release -j "$jobs" --target "${release_targets[@]}"
bash scripts/check-other-sources.sh build/release "$jobs" "${release_targets[@]}"
ctest --preset install -j "$jobs"
# The stand-in's tests, its budget's stress program among them (about a minute: the host patterns
# that outgrew the budget, at full size, which the sanitizer builds run smaller); develop_clip under
# address-space and thread limits, and a host whose frame cannot have its memory (AddressSanitizer
# cannot run under an address-space limit); the developed picture under a host's locale, in a tree
# whose device memory starts unfilled, so that only the bytes that the kernels write are compared;
# each allocation of the module's and the decoder's load refused in turn, and a sample of the
# allocations of a host's platform calls, chain creation and first three frames refused in turn (the
# sweeps replace the allocation functions, which the sanitizers own); and clip after clip on a
# session of its own, whose leftover mappings only a build without sanitizers would show; and the
# frames of the example road asked for in the orders of an editor, all the sequences that the
# sanitizer build runs a few of.
ctest --preset release -j "$jobs"
# A GPU runs a block's threads between two barriers in any order; the runs above use index order.
# The kernel tests (the stand-in's, the transforms' kernels and renderers, the decoder's CUDA path
# and the development road) run once more with each block's threads in reverse and in a shuffled
# order, so that a missing barrier fails here.
ctest --preset thread-order-reverse -j "$jobs"
ctest --preset thread-order-shuffle -j "$jobs"
bash scripts/test-cuda.sh
