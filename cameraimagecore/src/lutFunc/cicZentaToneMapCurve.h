#pragma once

#include "lutFunc/cicLutFunc.h"
#include "math/cicCubicSpline.h"

namespace camera_image_core {

// The video tone curve of the legacy camera look: a six-knot spline, shaped by a black-gamma
// and a knee control (each in [0, 1], 0.5 neutral), clamped to [0, 1].
class ZentaToneMapCurve : public LutFunc {
public:
    // Out-of-range controls are logged and leave the neutral curve.
    ZentaToneMapCurve(double blackGamma, double knee);

    double evaluate(double x) const override;
    void prepare() override;

    // CicSignal 3 for a control outside [0, 1], before anything changes.
    void setBlackGammaKnee(double blackGamma, double knee);
    // Values and slopes of the neutral curve (coefficients not recomputed).
    void resetKnots();

private:
    CubicSpline m_spline;
};

} // namespace camera_image_core
