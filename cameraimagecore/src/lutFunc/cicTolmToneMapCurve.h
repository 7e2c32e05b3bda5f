#pragma once

#include "lutFunc/cicLutFunc.h"
#include "math/cicCubicSpline.h"

namespace camera_image_core {

// The fixed tone curve of the camera-internal monitoring paths, clamped to [0, 1].
class TolmToneMapCurve : public LutFunc {
public:
    TolmToneMapCurve();

    double evaluate(double x) const override;
    void prepare() override;

    // Writes the values and slopes and recomputes the coefficients.
    void resetKnots();

private:
    CubicSpline m_spline;
};

} // namespace camera_image_core
