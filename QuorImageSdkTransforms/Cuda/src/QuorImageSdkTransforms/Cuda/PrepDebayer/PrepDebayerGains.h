#pragma once

#include <cuda_runtime.h>

#include <array>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {

// The kernel's white-balance record from the gains {red, green, blue, black offset}: each gain
// times 2^24 (in float) truncated toward zero, and the black offset. A gain that is not finite or
// whose product does not fit 32 bits (128 or more, below -128) is refused with ResultCodeInvalidValue
// "Unexpected <colour> gain value in PrepDebayer.".
int4 toFixedPointGains(const std::array<float, 4>& gains);

} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
