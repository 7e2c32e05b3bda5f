/*
 * Implements the slope/offset/power curve per channel: evaluate clamps the line to [0, 1] before
 * the power, and inverse undoes the power first, then the line, and clamps the result.
 * setCdlTripleParameter routes a numeric id to one setter on one of three curves.
 */
#include "lutFunc/cicLutFuncCdl.h"

#include "error/cicExceptions.h"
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
    // For example, slope 2, offset 0.1 and x 0.3 give v 0.7, and with power 2 the result is 0.49.
    return m_power == 1.0 ? v : std::pow(v, m_power);
}

void LutFuncCdl::prepare() {}

double LutFuncCdl::inverse(double y) const
{
    const double v = m_power == 1.0 ? y : std::pow(y, 1.0 / m_power);
    return clampUnit((v - m_offset) / m_slope);
}

void setCdlTripleParameter(LutFuncCdl& red, LutFuncCdl& green, LutFuncCdl& blue, unsigned id, double value)
{
    LutFuncCdl* const channels[3] = {&red, &green, &blue};
    if (id >= 3001 && id <= 3003) {
        // The id minus the base picks 0 red, 1 green or 2 blue, so 3012 sets the green slope.
        channels[id - 3001]->setOffset(value);
    } else if (id >= 3011 && id <= 3013) {
        channels[id - 3011]->setSlope(value);
    } else if (id >= 3021 && id <= 3023) {
        channels[id - 3021]->setPower(value);
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter");
    }
}

} // namespace camera_image_core
