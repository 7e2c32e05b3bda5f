#include "lutFunc/cicLutFuncCdl.h"

#include "lutFunc/cicLutSampling.h"

#include <cmath>

namespace camera_image_core {

LutFuncCdl::LutFuncCdl(double slope, double offset, double power)
    : m_slope(slope)
    , m_offset(offset)
    , m_power(power)
{
}

double LutFuncCdl::evaluate(double x) const
{
    const double v = clampUnit(x * m_slope + m_offset);
    return m_power == 1.0 ? v : std::pow(v, m_power);
}

void LutFuncCdl::prepare() {}

double LutFuncCdl::inverse(double y) const
{
    const double v = m_power == 1.0 ? y : std::pow(y, 1.0 / m_power);
    return clampUnit((v - m_offset) / m_slope);
}

} // namespace camera_image_core
