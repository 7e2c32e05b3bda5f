// The weight table of the vemo7Hw kernel, as the kernel embeds it, for the tests.
#pragma once

#include <cstdint>

namespace TestSupport {

inline constexpr uint16_t kVemo7Weights[32][32] = {
#include "QuorImageSdkTransforms/Cuda/data/Vemo7WeightMatrix.inc"
};

} // namespace TestSupport
