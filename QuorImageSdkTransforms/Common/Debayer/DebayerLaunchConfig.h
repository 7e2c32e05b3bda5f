#pragma once

#include <cstdint>

namespace QuorImageSdkTransforms::Common::Debayer {

// What the debayer launch functions read of a configuration: the eight geometry integers in
// their fixed order, then the three detail gains in percent. Plain data, so that kernel sources
// compiled by nvcc can include it.
struct DebayerLaunchConfig {
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    int32_t displayWidth = 0;
    int32_t displayHeight = 0;
    // Columns and rows skipped on each side of the stored picture.
    int32_t overscanX = 0;
    int32_t overscanY = 0;
    int32_t maxSignalValue = 0;
    // 0 grbg, 1 gbrg, 2 rggb, 3 bggr, 4 none.
    int32_t cfaPattern = 0;
    uint32_t sharpnessRed = 0;
    uint32_t sharpnessGreen = 0;
    uint32_t sharpnessBlue = 0;
};

} // namespace QuorImageSdkTransforms::Common::Debayer
