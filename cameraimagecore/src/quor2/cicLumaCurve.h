#pragma once

#include "math/cicCubicSpline.h"

namespace camera_image_core {

// Maps scene luma to display luma for HDR targets, by peak luminance (1000, 2000 or 4000 cd/m^2)
// and reference white (100 or 200 cd/m^2). Clamped to [0, 1].
class LumaCurve {
public:
    LumaCurve();

    void setReferenceWhite(double white);
    void setPeakLuminance(double peak);
    // Writes the knots of the current peak and white; CicSignal 3 for another white at one of
    // the three peaks (knots unchanged). Another peak keeps the knots and only recomputes.
    void update();
    double evaluate(double x) const;

private:
    CubicSpline m_spline;
    double m_referenceWhite = 100.0;
    double m_peakLuminance = 1000.0;
};

} // namespace camera_image_core
