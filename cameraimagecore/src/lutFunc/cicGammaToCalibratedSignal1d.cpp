/*
 * Produces a display-encoded grey from a gamma curve; the same linear value goes to the display as
 * r, g and b.
 */
#include "lutFunc/cicGammaToCalibratedSignal1d.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicLutSampling.h"

#include <cmath>

namespace camera_image_core {

GammaToCalibratedSignal1d::GammaToCalibratedSignal1d(double gamma)
    : m_gamma(gamma)
{
}

void GammaToCalibratedSignal1d::evaluate(double* r, double* g, double* b, double x) const
{
    if (m_display == nullptr) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "No display set for the calibrated signal");
    }
    // Example: gamma 2.0 and x = 0.5 give 0.25, while any x above 1 clamps to 1 and gives 1
    // whatever the gamma.
    const double p = std::pow(clampUnit(x), m_gamma);
    m_display->encode(r, g, b, p, p, p);
}

void GammaToCalibratedSignal1d::prepare() {}

} // namespace camera_image_core
