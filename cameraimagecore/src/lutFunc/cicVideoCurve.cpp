/*
 * Applies gain, offset and power to a signal and optionally bends its black with a spline.
 * evaluate scales and offsets, clamps to [0, 1], raises to the power unless it is 1, and passes
 * the result through the black-lift spline only when setBlack has enabled it. reset puts the three
 * knots on the identity and restores every setting. setBlack changes only the first knot's value
 * and slope.
 */
#include "lutFunc/cicVideoCurve.h"

#include "lutFunc/cicLutSampling.h"
#include "math/cicSplineKnots.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

constexpr int kKnotCount = 3;
constexpr KnotColumn<kKnotCount> kResetX = {0.0, 0.6, 1.0};
constexpr KnotColumn<kKnotCount> kResetY = {0.0, 0.6, 1.0};
constexpr KnotColumn<kKnotCount> kResetSlope = {1.0, 1.0, 1.0};
// The slope at black: 0.6/(10v^2 + 0.6) for a lifted black v, 0.6/(0.5v + 0.6) for a lowered one.
constexpr double kBlackSlopeScale = 0.6;

} // namespace

VideoCurve::VideoCurve()
    : m_spline(kKnotCount)
{
    reset();
}

double VideoCurve::evaluate(double x) const
{
    double v = clampUnit(x * m_gain + m_offset);
    // A power of exactly 1 skips std::pow.
    if (m_power != 1.0) {
        v = std::pow(v, m_power);
    }
    if (m_blackLift) {
        // The floor at 0 catches a lowered black, whose first knot lies below 0.
        v = std::max(0.0, m_spline.evaluate(v));
    }
    return v;
}

void VideoCurve::prepare() {}

void VideoCurve::reset()
{
    // The abscissae are reset too, so reset gives a full identity spline on every call.
    setKnotAbscissae(m_spline, kResetX);
    setKnotValuesAndSlopes(m_spline, kResetY, kResetSlope);
    m_spline.updateCoefficients();
    m_blackLift = false;
    m_offset = 0.0;
    m_power = 1.0;
    m_gain = 1.0;
}

void VideoCurve::setBlack(double v)
{
    // Black 0.1 gives a first slope of 0.6 / (0.1 + 0.6) ≈ 0.857, and black -0.1 gives 0.6 /
    // (-0.05 + 0.6) ≈ 1.091. Black 0 takes the second branch, gives slope 1, and turns the lift
    // off.
    m_blackLift = v != 0.0;
    m_spline.setY(0, false, v);
    const double slope = v > 0.0 ? kBlackSlopeScale / (10.0 * v * v + kBlackSlopeScale)
                                 : kBlackSlopeScale / (0.5 * v + kBlackSlopeScale);
    m_spline.setSlope(0, true, slope);
}

} // namespace camera_image_core
