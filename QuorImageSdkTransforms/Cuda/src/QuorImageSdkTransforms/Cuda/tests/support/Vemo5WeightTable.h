// The weight table of the vemo5Hw kernel, as the kernel embeds it, for the tests.
#pragma once

#include <cstdint>

namespace TestSupport {

inline constexpr uint16_t kVemo5Weights[32][32] = {
#include "QuorImageSdkTransforms/Cuda/data/Vemo5WeightMatrix.inc"
};

} // namespace TestSupport
