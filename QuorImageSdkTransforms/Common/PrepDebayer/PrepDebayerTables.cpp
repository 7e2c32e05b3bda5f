/*
 * Provides the crosstalk curve, computed on first use, and the compiled-in correction tables. It
 * also reorders a table into the index order a 3D texture upload expects.
 */
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerTables.h"

#include "QuorImageSdkTransforms/Common/data/PrepDebayerXtcTables.inc"

#include <algorithm>
#include <cmath>

namespace QuorImageSdkTransforms::Common::PrepDebayer {

const std::vector<float>& xtcCurveTable()
{
    // Function-local static: initialised once on first call, thread-safe since C++11, then shared
    // by reference.
    static const std::vector<float> table = [] {
        std::vector<float> curve(kXtcCurveSize);
        for (size_t x = 0; x < kXtcCurveSize; ++x) {
            // For example, x = 256 gives t = 0 and entry 0; x = 65535 gives 65279 / 64511 ≈ 1.012,
            // clamped to 1, so entry log10(100) / 2 = 1.
            const double t = std::clamp((static_cast<double>(x) - 256.0) / 64511.0, 0.0, 1.0);
            curve[x] = static_cast<float>(std::log10(1.0 + 99.0 * t) / 2.0);
        }
        return curve;
    }();
    return table;
}

std::span<const int16_t, kXtcTableSize> xtcUpperGreenCorrection()
{
    return kXtcUpperGreenCorrection;
}

std::span<const int16_t, kXtcTableSize> xtcLowerGreenCorrection()
{
    return kXtcLowerGreenCorrection;
}

std::vector<short> toTextureOrder(std::span<const int16_t, kXtcTableSize> table)
{
    std::vector<short> swapped(kXtcTableSize);
    for (size_t i = 0; i < kXtcSteps; ++i) {
        for (size_t j = 0; j < kXtcSteps; ++j) {
            for (size_t k = 0; k < kXtcSteps; ++k) {
                // For example, i = 1, j = 2, k = 3 writes swapped[256 + 32 + 3 = 291] from
                // table[512 + 16 + 3 = 531].
                swapped[i * kXtcSteps * kXtcSteps + j * kXtcSteps + k] =
                    table[j * kXtcSteps * kXtcSteps + i * kXtcSteps + k];
            }
        }
    }
    return swapped;
}

} // namespace QuorImageSdkTransforms::Common::PrepDebayer
