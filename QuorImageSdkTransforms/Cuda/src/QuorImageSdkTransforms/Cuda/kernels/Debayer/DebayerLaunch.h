#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"

#include <cuda_runtime.h>

#include <cstdint>

// The launch functions of the debayer paths. Each enqueues its kernel on stream and reports
// nothing: the caller checks the launch. Pointers are device pointers, pitches bytes per row;
// the input is the stored 16-bit picture, the output the picture of the output descriptor.

namespace QuorImageSdkTransforms::Cuda::Debayer {

// The signature of the paths that need nothing but the picture.
using DebayerLaunch = void (*)(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input,
                               uint64_t inputPitch, float* output, uint64_t outputPitch, cudaStream_t stream);

// "vemo5Hw": the hardware variant of the vemo5 demosaicing, with table weights and fixed detail
// gains; three floats per pixel of the picture without its overscan.
void launchVemo5Hw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream);

// "vemo5Sw": the software variant, with computed weights and the configuration's three detail
// gains (sharpness in percent).
void launchVemo5Sw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream);

// "vemo7Hw": the hardware variant of the vemo7 demosaicing, in integer arithmetic with table
// weights and a four-neighbour average at the red and blue sites; three floats per pixel.
void launchVemo7Hw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream);

// "vemo7Sw": the software variant, with computed weights and a directional choice at the red and
// blue sites.
void launchVemo7Sw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream);

// Monochrome input: one float per sample of the picture without its overscan, equal to the
// 16-bit value.
void launchU16toF32(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                    float* output, uint64_t outputPitch, cudaStream_t stream);

// "proxy4x4": one RGB pixel (three floats) per 4x4 block of the display window, weighted by the
// three 4x4 tables. Blocks that reach past the stored picture read its last rows and columns of
// the same colour instead.
void launchFastProxy(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                     float* output, uint64_t outputPitch, const float* redWeights, const float* greenWeights,
                     const float* blueWeights, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::Debayer
