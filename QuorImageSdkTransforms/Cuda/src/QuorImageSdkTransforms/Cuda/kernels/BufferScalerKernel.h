// The in-place scaling of float rows.
#pragma once

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::BufferScaler {

// Replaces each of the samplesPerRow floats of rows rows (pitchFloats floats apart, starting at
// data) by max(0, min(upperBound, value x scale)) on stream, in blocks of 64 threads of one row.
// Reports nothing: the caller checks the launch.
void launchBufferScalerMono(float* data, uint32_t pitchFloats, uint32_t samplesPerRow, uint32_t rows,
                            cudaStream_t stream, float scale, float upperBound);

} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
