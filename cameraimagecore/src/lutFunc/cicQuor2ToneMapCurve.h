#pragma once

#include "lutFunc/cicBlackGammaKneeCurve.h"
#include "lutFunc/cicLutFunc.h"
#include "math/cicCubicSpline.h"

namespace camera_image_core {

// The tone curve of the first-generation image core: a seven-knot spline with black-gamma and
// knee controls (each in [0, 1], 0.5 neutral), clamped to [0, 1].
class Quor2ToneMapCurve : public BlackGammaKneeCurve<7> {
public:
    // Out-of-range controls are logged and leave the neutral curve.
    Quor2ToneMapCurve(double blackGamma, double knee);

    void setBlackGammaKnee(double blackGamma, double knee) override;
    // How far knee and black gamma together lie below 0.5.
    double getCompression() const { return m_compression; }

private:
    double m_compression = 0.0;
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
