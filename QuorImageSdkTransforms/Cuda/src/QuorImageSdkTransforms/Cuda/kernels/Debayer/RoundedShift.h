#pragma once

// Division of an integer by a power of two, rounded half away from zero, as the vemo7 kernels
// round their fixed-point products. Shared by the kernels and the host code that checks them.

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::Debayer {

// x / 2^shift rounded half away from zero (shift >= 1): arithmetic shifts of x + 2^(shift-1), and
// of x - 1 + 2^(shift-1) for negative x.
__host__ __device__ __forceinline__ int32_t rnd(int32_t x, int32_t shift)
{
    const int32_t half = 1 << (shift - 1);
    return (x < 0 ? x - 1 + half : x + half) >> shift;
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
