/*
 * The slope (1 - b) / (1 - a) is precomputed, so evaluate is one multiply-add and a clamp; a 0.2
 * with b 0 gives slope 1.25 and maps 0.6 to 0.5.
 */
#include "lutFunc/cicPre3dShaper.h"

#include "lutFunc/cicLutSampling.h"

namespace camera_image_core {

Pre3dShaper::Pre3dShaper(double a, double b)
    : m_slope((1.0 - b) / (1.0 - a))
    , m_a(a)
    , m_b(b)
{
}

void Pre3dShaper::evaluate(double* r, double* g, double* b, double x) const
{
    const double v = clampUnit((x - m_a) * m_slope + m_b);
    *r = v;
    *g = v;
    *b = v;
}

void Pre3dShaper::prepare() {}

} // namespace camera_image_core
