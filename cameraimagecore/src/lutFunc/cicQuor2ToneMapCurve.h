#pragma once

#include "lutFunc/cicLutFunc.h"
#include "math/cicCubicSpline.h"

namespace camera_image_core {

// The tone curve of the first-generation image core: a seven-knot spline with black-gamma and
// knee controls (each in [0, 1], 0.5 neutral), clamped to [0, 1].
class Quor2ToneMapCurve : public LutFunc {
public:
    // Out-of-range controls are logged and leave the neutral curve.
    Quor2ToneMapCurve(double blackGamma, double knee);

    double evaluate(double x) const override;
    void prepare() override;

    // CicSignal 3 for a control outside [0, 1], before anything changes.
    void setBlackGammaKnee(double blackGamma, double knee);
    // Values and slopes of the neutral curve (coefficients not recomputed).
    void resetKnots();
    // How far knee and black gamma together lie below 0.5.
    double getCompression() const { return m_compression; }

private:
    double m_compression = 0.0;
    CubicSpline m_spline;
};

// The fixed inverse of the first-generation tone curve, clamped to [0, 1].
class Quor2InverseToneMapCurve : public LutFunc {
public:
    Quor2InverseToneMapCurve();

    double evaluate(double x) const override;
    void prepare() override;

private:
    CubicSpline m_spline;
};

} // namespace camera_image_core
