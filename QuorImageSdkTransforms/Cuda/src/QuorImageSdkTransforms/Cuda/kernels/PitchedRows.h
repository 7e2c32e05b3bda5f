// Addressing of pitched rows in kernels and their host callers.
#pragma once

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda {

// The offset of row y in rows of pitch units (bytes or elements), in 64 bits: a 32-bit product
// would wrap for rows past 4 GiB and a signed one turn negative past 2 GiB.
__host__ __device__ inline uint64_t pitchedRowOffset(uint32_t y, uint32_t pitch)
{
    return static_cast<uint64_t>(y) * pitch;
}

} // namespace QuorImageSdkTransforms::Cuda
