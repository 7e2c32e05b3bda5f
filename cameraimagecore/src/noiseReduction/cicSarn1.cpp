/*
 * Holds six fixed defaults for gains, last-value weight and ghost percentages, which the
 * constructor loads through applyPreset. The ghost getters pass their stored percentage to the
 * base's writeRounded with factor 16 for luminance and 8 for green.
 */
#include "noiseReduction/cicSarn1.h"

#include "error/cicErrorCode.h"

namespace camera_image_core {

namespace {

// KGainRed, KGainGreen, KGainBlue, WeightLastValue, GhostPercentageLuminance, GhostPercentageColorGreen.
constexpr double kSarn1Defaults[6] = {2.0, 2.0, 2.0, 0.5, 0.72, 0.72};

} // namespace

Sarn1::Sarn1(const SarnDatasetRecord* dataset)
    : SarnBase(dataset)
{
    // The qualified call runs Sarn1's own version; in a constructor, a virtual call resolves to
    // this class anyway.
    Sarn1::applyPreset();
}

void Sarn1::applyPreset()
{
    m_kGainRed = kSarn1Defaults[0];
    m_kGainGreen = kSarn1Defaults[1];
    m_kGainBlue = kSarn1Defaults[2];
    m_weightLastValue = kSarn1Defaults[3];
    m_ghostPercentageLuminance = kSarn1Defaults[4];
    m_ghostPercentageColorGreen = kSarn1Defaults[5];
}

int Sarn1::getGhostLuminance(int32_t* out) const
{
    return writeRounded(out, 16.0, m_ghostPercentageLuminance, "getGhostLuminance in SarnBase of TolmImageCore failed");
}

int Sarn1::getGhostGreen(int32_t* out) const
{
    return writeRounded(out, 8.0, m_ghostPercentageColorGreen, "getGhostGreen in SarnBase of TolmImageCore failed");
}

} // namespace camera_image_core
