// The in-place correction of user-marked pixels of a 16-bit mosaic.
#pragma once

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::UserDeadPixel {

// For each of the count 40-byte correction records at records (device memory), replaces the
// record's sample of image (rows of pitch bytes) by the value of its neighbour that is closest to
// the truncated mean of all its neighbours (the first on a tie), on stream: one thread a record,
// blocks of 64. Reports nothing: the caller checks the launch.
void launchUserDeadPixel(uint16_t* image, int32_t pitch, const void* records, uint64_t count, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::UserDeadPixel
