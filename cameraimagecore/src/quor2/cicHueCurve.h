#pragma once

#include "math/cicCubicSpline.h"

namespace camera_image_core {

// Scales saturation by hue angle (radians): a periodic seven-knot spline whose last knot repeats
// the first one turn later. Neutral (1 everywhere) after reset.
class HueCurve {
public:
    HueCurve();

    // All values 1, all slopes 0.
    void reset();
    // Value of knot 0 to 6 in [0, 2] (CicSignal 3 otherwise; CicSignal 1 for another knot);
    // knot 0 also sets the closing knot 6.
    void setHueSaturation(int knot, double value);
    // The angle is first brought into the turn that starts at the first knot; not clamped.
    double evaluate(double angle) const;

private:
    CubicSpline m_spline;
    double m_startAngle;
};

} // namespace camera_image_core
