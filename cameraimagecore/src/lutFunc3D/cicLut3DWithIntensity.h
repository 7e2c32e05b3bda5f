#pragma once

#include "lutFunc3D/cicLut3D.h"

namespace camera_image_core {

// A cube blended with its input: cube(rgb) * intensity + rgb * (1 - intensity). Without an
// installed table the input is returned.
class Lut3DWithIntensity : public Lut3D {
public:
    explicit Lut3DWithIntensity(int interpolationMode);
    Lut3DWithIntensity(int mesh, std::span<const uint16_t> table, LutOrder order, int scale, int interpolationMode);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

    // Not clamped: values outside [0, 1] extrapolate the blend.
    void setIntensity(double intensity) { m_intensity = intensity; }
    double getIntensity() const { return m_intensity; }

private:
    double m_intensity = 1.0;
};

} // namespace camera_image_core
