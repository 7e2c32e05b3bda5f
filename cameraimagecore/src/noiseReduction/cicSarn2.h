#pragma once

#include "noiseReduction/cicSarnBase.h"

#include <cstdint>

namespace camera_image_core {

// The parameters of the second-generation temporal noise reduction, with its five presets.
class Sarn2 : public SarnBase {
public:
    static constexpr unsigned kPresetCount = 5;

    // Every parameter -1, no preset, disabled.
    explicit Sarn2(const SarnDatasetRecord* dataset);
    // The preset's parameters, enabled. A strength outside 1 to 5 throws CicSignal 3.
    Sarn2(unsigned presetStrength, const SarnDatasetRecord* dataset);

    int getGhostLuminance(int32_t* out) const override;
    // Copies the row of the current preset strength into the parameters and enables.
    void applyPreset() override;

    // 0 keeps the parameters, 1 to 5 apply that preset; above 5 throws CicSignal 3.
    void setPresetStrength(unsigned strength);
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setWeightSpatialNeighbors(double value) { m_weightSpatialNeighbors = value; }
    void setGhostPercentageColorRedBlue(double value) { m_ghostPercentageColorRedBlue = value; }
    void setGhostPercentageColorGreen(double value) { m_ghostPercentageColorGreen = value; }
    void setKMinColorGhostDelta(double value) { m_kMinColorGhostDelta = value; }

    int getGhostGreen(int32_t* out) const;
    int getGhostRedBlue(int32_t* out) const;
    int getPresetStrength(int32_t& out) const;
    int getWeightTableSize(int32_t& out) const;
    int getWeightSpatialNeighbors(double& out) const;
    int getGhostPercentageColorRedBlue(double& out) const;
    int getGhostPercentageColorGreen(double& out) const;
    int getKMinColorGhostDelta(double& out) const;
    // Enabled, and not all three gains 0.
    bool isActive() const;

    // weightTableSize weights: w[i] is the weight of each of i neighbours in fixed point with
    // weightBits fraction bits, w[0] = 0. A weight that no 32-bit integer holds gives 3.
    int getNeighborWeights(int32_t* w) const;
    // weightTableSize centre weights: 2^weightBits less the neighbours' share, c[0] = 2^weightBits - 1.
    int getWeightCenterPixel(int32_t* c) const;

private:
    bool m_enabled = false;
    int32_t m_presetStrength = 0;
    int32_t m_weightTableSize = 13;
    double m_weightSpatialNeighbors = -1.0;
    double m_ghostPercentageColorRedBlue = -1.0;
    double m_ghostPercentageColorGreen = -1.0;
    double m_kMinColorGhostDelta = -1.0;
};

} // namespace camera_image_core
