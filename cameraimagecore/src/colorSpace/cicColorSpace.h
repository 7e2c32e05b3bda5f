#pragma once

#include <cstdint>

namespace camera_image_core {

// The image core's colour-space ids: the slots of the ColorSpaces registry (7 is unused, 12 is
// no registry entry but a caller-given Y'CbCr matrix of the video encoder).
enum ColorSpace : int32_t {
    ColorSpaceRec1886 = 0,
    ColorSpaceRec2020Gamma24 = 1,
    ColorSpaceP3DciGamma26 = 2,
    ColorSpaceP3D65Gamma26 = 3,
    ColorSpaceP3D60Gamma26 = 4,
    ColorSpaceRec2100Pq = 5,
    ColorSpaceRec2100Hlg = 6,
    ColorSpaceViewfinderOledSdr = 8,
    ColorSpaceViewfinderOledHdr = 9,
    ColorSpaceRuga3Telu3 = 10,
    ColorSpaceRuga4Telu4 = 11,
    ColorSpaceCustomMatrix = 12,
    ColorSpaceP3D65Pq = 13,
    ColorSpaceViewfinderTftSdr = 14,
    ColorSpaceRec2100PqDw203 = 15,
    ColorSpaceRec2100HlgDw203 = 16,
    ColorSpaceViewfinderOledHdrDw203 = 17,
    ColorSpaceNone = 100,
};

// Slots of the registry: ids 0 to 17.
inline constexpr unsigned kColorSpaceSlotCount = 18;

} // namespace camera_image_core
