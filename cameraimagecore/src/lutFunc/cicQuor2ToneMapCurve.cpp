/*
 * Builds the first-generation tone curve and its fixed inverse from constant knot tables.
 * setBlackGammaKnee restarts from the reset knots on each call. It blends knee knots 3 to 6 and
 * black-gamma knots 0 to 3 toward fixed targets, with a weight w that runs from 1 at neutral 0.5
 * to 0 at the end of the control. It then recomputes the spline coefficients, and only after that
 * applies the interval edits for a full knee.
 */
#include "lutFunc/cicQuor2ToneMapCurve.h"

#include "lutFunc/cicLutSampling.h"
#include "lutFunc/cicToneControls.h"
#include "math/cicSplineKnots.h"

namespace camera_image_core {

namespace {

constexpr int kKnotCount = 7;
constexpr KnotColumn<kKnotCount> kX = {0.0, 0.14, 0.256, 0.391, 0.57, 0.65, 1.0};
constexpr KnotColumn<kKnotCount> kResetY = {0.0, 0.04, 0.159, 0.4, 0.737, 0.868, 1.0};
constexpr KnotColumn<kKnotCount> kResetSlope = {0.0, 0.644, 1.54, 1.95, 1.833, 1.223, 0.1};

constexpr int kInverseKnotCount = 11;
constexpr KnotColumn<kInverseKnotCount> kInverseX = {0.0,     0.018927, 0.088509, 0.231053, 0.417512, 0.607624,
                                                     0.79133, 0.919626, 0.976182, 0.993688, 1.0};
constexpr KnotColumn<kInverseKnotCount> kInverseY = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
constexpr KnotColumn<kInverseKnotCount> kInverseSlope = {12.0,     2.259654, 0.942836, 0.607898, 0.531108, 0.535019,
                                                         0.584021, 1.09395,  2.700447, 8.396984, 12.0};

} // namespace

Quor2ToneMapCurve::Quor2ToneMapCurve(double blackGamma, double knee)
    : BlackGammaKneeCurve(kX, kResetY, kResetSlope)
{
    applyControlsOrNeutral(blackGamma, knee);
}

void Quor2ToneMapCurve::setBlackGammaKnee(double blackGamma, double knee)
{
    checkToneControl(blackGamma, CIC_LOCATION, "Illegal value for black gamma");
    checkToneControl(knee, CIC_LOCATION, "Illegal value for knee point");
    // Both the compression and the knots restart from neutral, so successive calls do not stack
    // their blends.
    m_compression = 0.0;
    resetKnots();
    if (knee < 0.5) {
        // For example, knee 0.25 gives w 0.5 and a compression of 0.25.
        const double w = 2.0 * knee;
        m_spline.blendY(4, false, 0.95, w);
        m_spline.blendY(5, false, 1.0, w);
        m_spline.blendSlope(3, false, 2.1, w);
        m_spline.blendSlope(4, false, 2.0, w);
        m_spline.blendSlope(5, false, 0.016, w);
        m_spline.blendSlope(6, false, 0.0, w);
        m_compression = 0.5 - knee;
    } else if (knee > 0.5) {
        const double w = 2.0 * (1.0 - knee);
        m_spline.blendY(4, false, 0.625, w);
        m_spline.blendY(5, false, 0.705, w);
        m_spline.blendSlope(3, false, 1.8, w);
        m_spline.blendSlope(4, false, 1.0, w);
        m_spline.blendSlope(5, false, 1.0, w);
        m_spline.blendSlope(6, false, 0.5, w);
    }
    if (blackGamma < 0.5) {
        const double w = 2.0 * blackGamma;
        m_spline.blendY(1, false, 0.008, w);
        m_spline.blendY(2, false, 0.033, w);
        m_spline.blendSlope(1, false, 0.07, w);
        m_spline.blendSlope(2, false, 0.6, w);
        m_spline.blendSlope(3, false, 2.0, w);
        // The black-gamma share adds to the knee's, so knee 0.25 with black gamma 0.4 gives 0.25 +
        // 0.1 = 0.35.
        m_compression = m_compression + (0.5 - blackGamma);
    } else if (blackGamma > 0.5) {
        const double w = 2.0 * (1.0 - blackGamma);
        m_spline.blendY(1, false, 0.115, w);
        m_spline.blendY(2, false, 0.25, w);
        m_spline.blendSlope(0, false, 0.4, w);
        m_spline.blendSlope(1, false, 1.075, w);
        m_spline.blendSlope(2, false, 1.3, w);
        m_spline.blendSlope(3, false, 1.53, w);
        // Near the top of the control, the third knot's value also moves, with its own weight (1 -
        // blackGamma) / kBlackGammaLiftSpan.
        if (blackGamma > kBlackGammaLiftStart) {
            m_spline.blendY(3, false, 0.45, (1.0 - blackGamma) / kBlackGammaLiftSpan);
        }
    }
    m_spline.updateCoefficients();
    // These interval edits come after updateCoefficients, so they act on the final coefficients.
    if (knee == 0.0) {
        // Full knee: the last interval holds y[5] (1.0) and the one before it is a straight line.
        m_spline.flattenInterval(5);
        m_spline.linearizeInterval(4);
    }
}

Quor2InverseToneMapCurve::Quor2InverseToneMapCurve()
    : m_spline(kInverseKnotCount)
{
    // The inverse uses eleven knots at output steps of 0.1, with slope 12 at both ends, and has no
    // controls.
    setKnotAbscissae(m_spline, kInverseX);
    setKnotValuesAndSlopes(m_spline, kInverseY, kInverseSlope);
    m_spline.updateCoefficients();
}

double Quor2InverseToneMapCurve::evaluate(double x) const
{
    // The clamp bounds any spline overshoot between the knots to [0, 1].
    return clampUnit(m_spline.evaluate(x));
}

void Quor2InverseToneMapCurve::prepare() {}

} // namespace camera_image_core
