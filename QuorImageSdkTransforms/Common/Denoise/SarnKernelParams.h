#pragma once

#include <cstdint>

// The parameter records the denoising kernels take by value, filled by DenoiseConfig. Plain data
// that device code includes as well.

namespace QuorImageSdkTransforms::Common::Denoise {

struct Sarn1KernelParams {
    // More than threshold / 4 window samples moving the same way count as motion.
    uint8_t motionThreshold;
    // Multiple of the noise standard deviation taken as the noise limit.
    float factorK;
};

struct Sarn2KernelParams {
    // Whole percent, 0 to 100.
    uint8_t ghostPercentageLuminance;
    uint8_t ghostPercentageColorRedBlue;
    uint8_t ghostPercentageColorGreen;
    float KGainRed;
    float KGainGreen;
    float KGainBlue;
    // Weight of the previous output in the temporal blend.
    float WeightLastValue;
    // Only in the neighbour weight table; kept for reference.
    float WeightSpatialNeighbors;
};

} // namespace QuorImageSdkTransforms::Common::Denoise
