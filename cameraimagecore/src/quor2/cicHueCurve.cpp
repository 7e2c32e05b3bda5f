/*
 * Keeps a seven-knot periodic spline of saturation gain over hue angle; the closing knot lies one
 * turn after the first, so the curve wraps. Knot values are range-checked as they are written, and
 * evaluation shifts the angle by one turn into the knot range.
 */
#include "quor2/cicHueCurve.h"

#include "error/cicExceptions.h"
#include "math/cicSplineKnots.h"

#include <numbers>

namespace camera_image_core {

namespace {

constexpr int kKnotCount = 7;
constexpr int kClosingKnot = kKnotCount - 1;
constexpr double kDefaultStartAngle = -2.371;
constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr double kMaxSaturation = 2.0;

} // namespace

HueCurve::HueCurve()
    : m_spline(kKnotCount)
    , m_startAngle(kDefaultStartAngle)
{
    try {
        setKnotAbscissae(
            m_spline, KnotColumn<kKnotCount>{m_startAngle, -1.337, -0.175, 0.77, 1.804, 2.967, m_startAngle + kTurn});
        reset();
    } catch (const CicSignal& signal) {
        logSignal(signal);
    }
}

void HueCurve::reset()
{
    for (int k = 0; k < kKnotCount; ++k) {
        m_spline.setY(k, false, 1.0);
        m_spline.setSlope(k, false, 0.0);
    }
    m_spline.updateCoefficients();
}

void HueCurve::setHueSaturation(int knot, double value)
{
    // The range test is negated so that NaN is rejected too.
    if (!(value >= 0.0 && value <= kMaxSaturation)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value for hue satureation");
    }
    m_spline.setY(knot, true, value);
    if (knot == 0) {
        // Keeps both ends of the turn equal, so the curve has no step at the wrap.
        m_spline.setY(kClosingKnot, true, value);
    }
}

double HueCurve::evaluate(double angle) const
{
    if (angle > std::numbers::pi) {
        angle -= kTurn;
    } else if (angle < m_startAngle) {
        angle += kTurn;
    }
    return m_spline.evaluate(angle);
}

} // namespace camera_image_core
