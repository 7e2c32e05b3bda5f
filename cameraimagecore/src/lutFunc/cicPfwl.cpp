/*
 * Computes the breakpoint and the slope of the linear segment once, in the constructor, so
 * evaluate and inverse only compare and apply one branch.
 */
#include "lutFunc/cicPfwl.h"

#include <cmath>

namespace camera_image_core {

Pfwl::Pfwl(double power, double offset)
    : m_power(power)
    , m_offset(offset)
    , m_breakpoint(offset / (power - 1.0))
    , m_slope(std::pow(1.0 + offset, power) * std::pow(power - 1.0, power - 1.0) /
              (std::pow(power, power) * std::pow(offset, power - 1.0)))
{
}

double Pfwl::evaluate(double x) const
{
    if (x > m_breakpoint) {
        return std::pow((x + m_offset) / (m_offset + 1.0), m_power);
    }
    return x / m_slope;
}

void Pfwl::prepare() {}

double Pfwl::inverse(double y) const
{
    // The threshold is in the light domain: breakpoint / slope is the value evaluate gives at the
    // breakpoint.
    if (y > m_breakpoint / m_slope) {
        return std::pow(y, 1.0 / m_power) * (m_offset + 1.0) - m_offset;
    }
    return y * m_slope;
}

} // namespace camera_image_core
