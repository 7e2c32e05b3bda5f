/*
 * Both directions return 0 for zero and negative inputs instead of calling pow; power 2 maps 0.5
 * to 0.25 and back.
 */
#include "lutFunc/cicPowerFunc.h"

#include <cmath>

namespace camera_image_core {

PowerFunc::PowerFunc(double power)
    : m_power(power)
{
}

double PowerFunc::evaluate(double x) const
{
    return x > 0.0 ? std::pow(x, m_power) : 0.0;
}

void PowerFunc::prepare() {}

double PowerFunc::inverse(double y) const
{
    return y > 0.0 ? std::pow(y, 1.0 / m_power) : 0.0;
}

} // namespace camera_image_core
