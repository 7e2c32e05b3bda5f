#pragma once

#include "lutFunc/cicLutFunc.h"
#include "math/cicCubicSpline.h"

namespace camera_image_core {

// Gain, offset and power on a clamped signal, optionally followed by a black-lift spline:
// v = clamp01(x*gain + offset), v = v^power, then max(0, spline(v)) when the black is lifted.
class VideoCurve : public LutFunc {
public:
    VideoCurve();

    double evaluate(double x) const override;
    void prepare() override;

    // The identity on [0, 1]: neutral knots, no black lift, offset 0, power 1, gain 1.
    void reset();
    void setOffset(double offset) { m_offset = offset; }
    void setPower(double power) { m_power = power; }
    void setGain(double gain) { m_gain = gain; }
    // Moves the black to v (lifted or lowered); 0 switches the black lift off.
    void setBlack(double v);

private:
    CubicSpline m_spline;
    double m_offset = 0.0;
    double m_power = 1.0;
    double m_gain = 1.0;
    bool m_blackLift = false;
};

} // namespace camera_image_core
