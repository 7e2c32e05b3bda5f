/*
 * Works like the base conversion but replaces the target's encoding with a plain power curve,
 * reusing the source and the cached matrix of the base.
 */
#include "lutFunc3D/cicColorSpaceConversionGammaOverride.h"

#include "lutFunc/cicLutSampling.h"
#include "math/cicMatrix3x3.h"

#include <cmath>

namespace camera_image_core {

// For example, gamma 2.2 gives an exponent of about 0.4545.
ColorSpaceConversionGammaOverride::ColorSpaceConversionGammaOverride(const DisplayColorSpaceBase* source,
                                                                     const DisplayColorSpaceBase* target, double gamma)
    : ColorSpaceConversion(source, target)
    , m_exponent(1.0 / gamma)
{
}

void ColorSpaceConversionGammaOverride::evaluate(double* rOut, double* gOut, double* bOut, double r, double g,
                                                 double b) const
{
    double linear[3];
    // Taken through the getters, so a later setSource or setTarget on the base changes both the
    // decoding and the matrix.
    getSource()->decode(&linear[0], &linear[1], &linear[2], r, g, b);
    multiplyMatrix3x3Vector(getMatrix(), &linear[0], &linear[1], &linear[2], linear[0], linear[1], linear[2]);
    *rOut = std::pow(clampUnit(linear[0]), m_exponent);
    *gOut = std::pow(clampUnit(linear[1]), m_exponent);
    *bOut = std::pow(clampUnit(linear[2]), m_exponent);
}

} // namespace camera_image_core
