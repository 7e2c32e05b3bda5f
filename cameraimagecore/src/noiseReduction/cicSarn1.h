#pragma once

#include "noiseReduction/cicSarnBase.h"

#include <cstdint>

namespace camera_image_core {

// The parameters of the first-generation temporal noise reduction (the camera's burst denoiser).
class Sarn1 : public SarnBase {
public:
    // weightBits 7 and the defaults.
    explicit Sarn1(const SarnDatasetRecord* dataset);

    int getGhostLuminance(int32_t* out) const override;
    // Restores the defaults.
    void applyPreset() override;

    void setGhostPercentageColorGreen(double value) { m_ghostPercentageColorGreen = value; }
    int getGhostGreen(int32_t* out) const;

private:
    double m_ghostPercentageColorGreen = 0.0;
};

} // namespace camera_image_core
