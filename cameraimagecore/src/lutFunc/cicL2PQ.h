#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// The perceptual quantiser: evaluate turns linear light (1.0 = 10000 cd/m^2) into the PQ signal,
// inverse the signal back into light. Negative inputs are mirrored: f(-x) = -f(x).
class L2PQ : public LutFuncInv {
public:
    L2PQ();

    double evaluate(double x) const override;
    void prepare() override;
    double inverse(double y) const override;

private:
    double m_m1;
    double m_m2;
    double m_inverseM1;
    double m_inverseM2;
    double m_c1;
    double m_c2;
    double m_c3;
};

} // namespace camera_image_core
