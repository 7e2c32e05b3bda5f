#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// x^power for positive x, 0 otherwise; inverse y^(1/power) likewise.
class PowerFunc : public LutFuncInv {
public:
    explicit PowerFunc(double power);

    double evaluate(double x) const override;
    void prepare() override;
    double inverse(double y) const override;

private:
    double m_power;
};

} // namespace camera_image_core
