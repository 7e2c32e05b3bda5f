/*
 * A fixed tone curve built from a seven-knot cubic spline. The constructor sets the abscissae
 * once, and resetKnots writes the values and slopes and then recomputes the coefficients. evaluate
 * clamps the spline's output to [0, 1].
 */
#include "lutFunc/cicTolmToneMapCurve.h"

#include "lutFunc/cicLutSampling.h"
#include "math/cicSplineKnots.h"

namespace camera_image_core {

namespace {

constexpr int kKnotCount = 7;
constexpr KnotColumn<kKnotCount> kX = {0.0, 0.0801, 0.233, 0.4589, 0.6325, 0.8271, 1.0};
constexpr KnotColumn<kKnotCount> kY = {0.0, 0.0023, 0.0574, 0.5644, 0.9314, 0.9953, 1.0};
constexpr KnotColumn<kKnotCount> kSlope = {0.01, 0.0529, 1.0, 3.4687, 1.0, 0.0364, 0.01};

} // namespace

TolmToneMapCurve::TolmToneMapCurve()
    : m_spline(kKnotCount)
{
    setKnotAbscissae(m_spline, kX);
    // This must follow setKnotAbscissae, because resetKnots recomputes coefficients from the
    // abscissae already in place.
    resetKnots();
}

double TolmToneMapCurve::evaluate(double x) const
{
    return clampUnit(m_spline.evaluate(x));
}

void TolmToneMapCurve::prepare() {}

void TolmToneMapCurve::resetKnots()
{
    // resetKnots leaves the abscissae untouched and rewrites only the values and slopes.
    setKnotValuesAndSlopes(m_spline, kY, kSlope);
    m_spline.updateCoefficients();
}

} // namespace camera_image_core
