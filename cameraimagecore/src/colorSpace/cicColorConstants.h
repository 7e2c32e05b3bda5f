#pragma once

#include "colorSpace/cicChromaticity.h"

namespace camera_image_core {

// The constant chromaticities and matrices of the library (matrices row-major).

inline constexpr double kBt709LumaWeights[3] = {0.2126, 0.7152, 0.0722};

// The luminance matrix of the BT.709 luma weights: the weights in every row.
inline void writeBt709LumaRows(double* out)
{
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            out[3 * row + c] = kBt709LumaWeights[c];
        }
    }
}

inline constexpr Chromaticity kD65White{0.3127, 0.329};
inline constexpr Chromaticity kD60White{0.32168, 0.33767};
inline constexpr Chromaticity kDciWhite{0.314, 0.351};

inline constexpr ColorPrimaries kBt709Primaries{{0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}};
inline constexpr ColorPrimaries kBt2020Primaries{{0.708, 0.292}, {0.17, 0.797}, {0.131, 0.046}};
inline constexpr ColorPrimaries kP3Primaries{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}};
inline constexpr ColorPrimaries kRuga3Primaries{{0.684, 0.313}, {0.221, 0.848}, {0.0861, -0.102}};
inline constexpr ColorPrimaries kRuga4Primaries{{0.7347, 0.2653}, {0.1424, 0.8576}, {0.0991, -0.0308}};
inline constexpr ColorPrimaries kViewfinderOledPrimaries{{0.645, 0.33}, {0.275, 0.64}, {0.147, 0.065}};
inline constexpr Chromaticity kViewfinderTftWhite{0.295, 0.318};
inline constexpr ColorPrimaries kViewfinderTftPrimaries{{0.617, 0.344}, {0.319, 0.576}, {0.148, 0.056}};

// BT.709 RGB to Y'CbCr with chroma in [-0.5, 0.5]. Rows Y', Cb, Cr: (Kr, Kg, Kb),
// (-Kr, -Kg, 1 - Kb)/(2(1 - Kb)), (1 - Kr, -Kg, -Kb)/(2(1 - Kr)).
inline constexpr double kBt709RgbToYcbcrMatrix[9] = {0.2126,
                                                     0.7152,
                                                     0.0722,
                                                     -0.11457210605733996,
                                                     -0.38542789394266,
                                                     0.5,
                                                     0.5,
                                                     -0.45415290830581656,
                                                     -0.04584709169418339};
// XYZ to the CAT02 cone space of the chromatic adaptation between white points.
inline constexpr double kCat02Matrix[9] = {0.7328, 0.4296, -0.1624, -0.7036, 1.6975, 0.0061, 0.003, 0.0136, 0.9834};
// Linear legacy-camera RGB to linear BT.709.
inline constexpr double kLegacyToBt709Matrix[9] = {1.485007,  -0.401216, -0.083791, -0.033732, 1.282887,
                                                   -0.249155, 0.010776,  -0.122018, 1.111242};

} // namespace camera_image_core
