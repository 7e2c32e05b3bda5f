/*
 * Holds the second-generation noise-reduction parameters and derives integer weight tables from
 * them. A preset strength from 1 to 5 copies one row of kSarn2Presets into the base fields and
 * sets the enabled flag. Strength 0 is stored without touching any parameter. The one-argument
 * constructor sets 14 weight bits and puts −1 in the gains, the last-value weight and the ghost
 * luminance. The preset constructor also sets a 13-entry table. getWeightCenterPixel builds on
 * getNeighborWeights, so both depend on the spatial-neighbour weight and the weight bits.
 */
#include "noiseReduction/cicSarn2.h"

#include "error/cicExceptions.h"

#include <cmath>
#include <vector>

namespace camera_image_core {

namespace {

constexpr int32_t kSarn2WeightBits = 14;
constexpr int32_t kSarn2WeightTableSize = 13;

struct Sarn2Preset {
    double kGainRed, kGainGreen, kGainBlue;
    double weightSpatialNeighbors, weightLastValue;
    double ghostPercentageLuminance, ghostPercentageColorRedBlue, ghostPercentageColorGreen;
};

// Rows are strengths 1 to 5. The gains rise from 1.5 to 3.5 and the spatial weight from 0.02 to
// 0.12, the last-value weight steps through 0.5, 0.625 and 0.75, and every ghost value is 0.55.
constexpr Sarn2Preset kSarn2Presets[Sarn2::kPresetCount] = {
    {1.5, 1.5, 1.5, 0.02, 0.5, 0.55, 0.55, 0.55},   {1.75, 1.75, 1.75, 0.03, 0.5, 0.55, 0.55, 0.55},
    {2.0, 2.0, 2.0, 0.06, 0.625, 0.55, 0.55, 0.55}, {3.0, 3.0, 3.0, 0.09, 0.625, 0.55, 0.55, 0.55},
    {3.5, 3.5, 3.5, 0.12, 0.75, 0.55, 0.55, 0.55},
};

} // namespace

Sarn2::Sarn2(const SarnDatasetRecord* dataset)
    : SarnBase(dataset)
{
    m_weightBits = kSarn2WeightBits;
    m_kGainRed = m_kGainGreen = m_kGainBlue = -1.0;
    m_weightLastValue = -1.0;
    m_ghostPercentageLuminance = -1.0;
}

Sarn2::Sarn2(unsigned presetStrength, const SarnDatasetRecord* dataset)
    : SarnBase(dataset)
{
    // 0 is rejected here even though setPresetStrength accepts it, so this constructor always
    // applies a preset.
    if (presetStrength < 1 || presetStrength > kPresetCount) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid SARN2 preset strength! Only 1-5 supported");
    }
    setPresetStrength(presetStrength);
    m_weightTableSize = kSarn2WeightTableSize;
    m_weightBits = kSarn2WeightBits;
    m_kMinColorGhostDelta = 1.0;
}

void Sarn2::setPresetStrength(unsigned strength)
{
    // strength is unsigned, so only the upper bound is checked. Strength 0 leaves all parameters
    // and the enabled flag as they were.
    if (strength > kPresetCount) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid SARN2 preset strength! Only 0 and 1-5 supported");
    }
    m_presetStrength = static_cast<int32_t>(strength);
    if (strength > 0) {
        applyPreset();
    }
}

void Sarn2::applyPreset()
{
    // Strength 0, or any value outside 1 to 5, makes this a no-op.
    if (m_presetStrength < 1 || m_presetStrength > static_cast<int32_t>(kPresetCount)) {
        return;
    }
    // Example: strength 3 reads row index 2, with gains 2.0, spatial weight 0.06 and last-value
    // weight 0.625.
    const Sarn2Preset& preset = kSarn2Presets[m_presetStrength - 1];
    m_kGainRed = preset.kGainRed;
    m_kGainGreen = preset.kGainGreen;
    m_kGainBlue = preset.kGainBlue;
    m_weightSpatialNeighbors = preset.weightSpatialNeighbors;
    m_weightLastValue = preset.weightLastValue;
    m_ghostPercentageLuminance = preset.ghostPercentageLuminance;
    m_ghostPercentageColorRedBlue = preset.ghostPercentageColorRedBlue;
    m_ghostPercentageColorGreen = preset.ghostPercentageColorGreen;
    m_enabled = true;
}

int Sarn2::getGhostLuminance(int32_t* out) const
{
    // Each ghost getter passes the stored value with its own factor (25, 13 or 9) to the base's
    // writeRounded.
    return writeRounded(out, 25.0, m_ghostPercentageLuminance, "getGhostLuminance in SarnBase of TolmImageCore failed");
}

int Sarn2::getGhostGreen(int32_t* out) const
{
    return writeRounded(out, 13.0, m_ghostPercentageColorGreen, "getGhostGreen in SarnBase of TolmImageCore failed");
}

int Sarn2::getGhostRedBlue(int32_t* out) const
{
    return writeRounded(out, 9.0, m_ghostPercentageColorRedBlue, "getGhostRedBlue in SarnBase of TolmImageCore failed");
}

int Sarn2::getPresetStrength(int32_t& out) const
{
    out = m_presetStrength;
    return ErrorCodeSuccess;
}

int Sarn2::getWeightTableSize(int32_t& out) const
{
    out = m_weightTableSize;
    return ErrorCodeSuccess;
}

int Sarn2::getWeightSpatialNeighbors(double& out) const
{
    out = m_weightSpatialNeighbors;
    return ErrorCodeSuccess;
}

int Sarn2::getGhostPercentageColorRedBlue(double& out) const
{
    out = m_ghostPercentageColorRedBlue;
    return ErrorCodeSuccess;
}

int Sarn2::getGhostPercentageColorGreen(double& out) const
{
    out = m_ghostPercentageColorGreen;
    return ErrorCodeSuccess;
}

int Sarn2::getKMinColorGhostDelta(double& out) const
{
    out = m_kMinColorGhostDelta;
    return ErrorCodeSuccess;
}

bool Sarn2::isActive() const
{
    // Active needs the enabled flag and at least one non-zero gain. The −1 gains of the
    // one-argument constructor count as non-zero.
    return m_enabled && !(m_kGainRed == 0.0 && m_kGainGreen == 0.0 && m_kGainBlue == 0.0);
}

int Sarn2::getNeighborWeights(int32_t* w) const
{
    // An empty table writes nothing to w.
    if (m_weightTableSize < 1) {
        return ErrorCodeSuccess;
    }
    // Entry 0 is always 0, and entry i is round(2^bits · x / (i·x + 1 − x)). Example with x = 0.06
    // and 14 bits: i = 1 gives 983.04, rounded to 983; i = 2 gives 983.04 / 1.06, rounded to 927.
    w[0] = 0;
    const double x = m_weightSpatialNeighbors;
    const double one = std::ldexp(1.0, m_weightBits);
    for (int32_t i = 1; i < m_weightTableSize; ++i) {
        const double weight = std::round(one * x / (i * x + 1.0 - x));
        // The negated range test also rejects NaN. Entries written before a failure stay in w.
        if (!(weight >= INT32_MIN && weight <= INT32_MAX)) {
            logError(CIC_LOCATION, "Neighbour weight does not fit 32 bits.");
            return ErrorCodeIllegalValue;
        }
        w[i] = static_cast<int32_t>(weight);
    }
    return ErrorCodeSuccess;
}

int Sarn2::getWeightCenterPixel(int32_t* c) const
{
    // A negative table size is treated as 0.
    const size_t n = m_weightTableSize > 0 ? static_cast<size_t>(m_weightTableSize) : 0;
    std::vector<int32_t> weights;
    try {
        // An allocation failure is caught and returned as ErrorCodeUnexpectedError.
        weights.assign(n, 0);
    } catch (...) {
        logError(CIC_LOCATION, "getWeightCenterPixel in Sarn2 of TolmImageCore failed");
        return ErrorCodeUnexpectedError;
    }
    const int result = getNeighborWeights(weights.data());
    const int64_t one = int64_t{1} << m_weightBits;
    for (size_t i = 0; i < n; ++i) {
        // c[0] = 2^bits − 1 and c[i] = 2^bits − i·w[i]. With the weights above, c[1] = 16384 − 983
        // = 15401 and c[2] = 16384 − 1854 = 14530.
        c[i] = static_cast<int32_t>(i == 0 ? one - 1 : one - static_cast<int64_t>(i) * weights[i]);
    }
    // c is written before the neighbour result is checked. A failure there is returned as
    // ErrorCodeUnexpectedError.
    if (result != ErrorCodeSuccess) {
        logError(CIC_LOCATION, "unknown error");
        return ErrorCodeUnexpectedError;
    }
    return ErrorCodeSuccess;
}

} // namespace camera_image_core
