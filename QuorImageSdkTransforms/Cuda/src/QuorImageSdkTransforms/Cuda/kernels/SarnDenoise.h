// Launchers of the Denoise kernels. Each pushes one launch on the stream and returns; a launch
// error is left for the caller's launch check.
#pragma once

#include "QuorImageSdkTransforms/Common/Denoise/SarnKernelParams.h"

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::Denoise {

// The frame the kernels process: storedWidth x storedHeight samples of a Bayer order (0 grbg,
// 1 gbrg, 2 rggb, 3 bggr) or 4 for none.
struct DenoiseDimensions {
    int width;
    int height;
    int pattern;
};

// SARN-1: each sample moves half-way toward the previous output unless its 5 x 5 window shows
// motion or the difference exceeds the noise limit of noiseLut (65536 entries). Pitches in bytes.
void launchSarn1Denoise(const DenoiseDimensions& dimensions, const Common::Denoise::Sarn1KernelParams* params,
                        const int16_t* noiseLut, const uint16_t* input, uint64_t inputPitch, const uint16_t* previous,
                        uint64_t previousPitch, uint16_t* output, uint64_t outputPitch, cudaStream_t stream);

// Sarn2 on 2 x 2 Bayer quads: each site blends with the previous output or, on motion, averages
// with same-colour neighbours within the noise limit of noiseLut (8192 entries) using the 13
// neighbour weights. Samples no complete quad covers are passed through. A pattern outside 0 to 3
// launches nothing. Pitches in bytes.
void launchSarn2Denoise(const DenoiseDimensions& dimensions, const Common::Denoise::Sarn2KernelParams* params,
                        const float* noiseLut, const int32_t* weights, const uint16_t* input, uint64_t inputPitch,
                        const uint16_t* previous, uint64_t previousPitch, uint16_t* output, uint64_t outputPitch,
                        cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::Denoise
