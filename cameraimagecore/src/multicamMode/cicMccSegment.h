#pragma once

#include <cstdint>

namespace camera_image_core::multicam_mode {

inline constexpr int kMccSegmentCount = 6;

// One hue segment of the multi-camera colour correction, as a look file carries it.
struct MccSegment {
    uint64_t segment = 0;     // 0 to 5
    uint8_t enabled = 0;      // 0: ignored
    float hue = 0.0F;         // centre hue, degrees, 0 to 359.9
    float width = 0.0F;       // half width of the hue window, degrees, 0 to 179.9
    float softness = 0.0F;    // percent of the half width used for each soft edge, 0 to 100
    float chromaLimit = 0.0F; // chroma protection threshold, 0 to 100
    float hueShift = 0.0F;    // hue rotation, degrees, -179.75 to 179.75
    float saturation = 0.0F;  // -99.9 to 99.9
    float luma = 0.0F;        // -99.9 to 99.9
};

} // namespace camera_image_core::multicam_mode
