#pragma once

#include "lutFunc/cicLutFuncRgb.h"

namespace camera_image_core {

// The linear shaper in front of a 3D LUT: the straight line through (a, b) and (1, 1), clamped
// to [0, 1], on all three channels.
class Pre3dShaper : public LutFuncRgb {
public:
    Pre3dShaper(double a, double b);

    void evaluate(double* r, double* g, double* b, double x) const override;
    void prepare() override;

private:
    double m_slope;
    double m_a;
    double m_b;
};

} // namespace camera_image_core
