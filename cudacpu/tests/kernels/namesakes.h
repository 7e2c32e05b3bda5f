// Two kernels of one mangled name, each in an unnamed namespace of its own file, each with a shared
// array `values` of its own size: the two files' kernels share a name as small CUDA kernels often do.
#pragma once

#include <cuda_runtime.h>

namespace testkernels {

inline constexpr int kSmallNamesakeValues = 4;
inline constexpr int kLargeNamesakeValues = 4096;

// One block of `threads` threads fills its shared array with value i * 3 + 1 at i and copies it to
// out (of kSmallNamesakeValues or kLargeNamesakeValues ints).
cudaError_t smallNamesake(int* out, int threads);
cudaError_t largeNamesake(int* out, int threads);
// The namesake kernels themselves, for cudaFuncGetAttributes.
const void* smallNamesakeKernel();
const void* largeNamesakeKernel();

} // namespace testkernels
