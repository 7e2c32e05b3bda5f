#pragma once

#include <cstdint>

// The weight each transform's factory gives its abstractions. Nothing in the module reads it
// back; the host's callers receive it through getWeight.

namespace QuorImageSdkTransforms::Common {

int32_t afaScalerTransformWeight();
int32_t debayerTransformWeight();
int32_t denoiseTransformWeight();
int32_t imageInputTransformWeight();
// 10 for a 1D LUT, 30 for a matrix and 30 for a 3D LUT, for what is configured: 0 to 70.
int32_t luMa3dTransformWeight(bool hasLut1d, bool hasMatrix, bool hasLut3d);
int32_t luMaTaLuTransformWeight();
int32_t prepDebayerTransformWeight();
int32_t userDeadPixelTransformWeight();
// BufferConversion and BufferScaler.
int32_t bufferTransformWeight();
int32_t quorcoreReconstructionTransformWeight();

} // namespace QuorImageSdkTransforms::Common
