/*
 * A six-knot tone curve controlled by black gamma and knee. The constructor hands the fixed knots
 * to BlackGammaKneeCurve and applies the controls. setBlackGammaKnee checks both controls and
 * restores the reset knots. It then blends the upper knots by the knee and the lower knots by the
 * black gamma, recomputes the coefficients, and reshapes the top intervals at a full knee.
 */
#include "lutFunc/cicZentaToneMapCurve.h"

#include "lutFunc/cicToneControls.h"
#include "math/cicSplineKnots.h"

namespace camera_image_core {

namespace {

constexpr int kKnotCount = 6;
constexpr KnotColumn<kKnotCount> kX = {0.0, 0.256, 0.391, 0.57, 0.65, 1.0};
constexpr KnotColumn<kKnotCount> kResetY = {0.0, 0.17, 0.4, 0.737, 0.868, 1.0};
constexpr KnotColumn<kKnotCount> kResetSlope = {0.366, 1.17, 1.946, 1.833, 1.223, 0.1};

} // namespace

ZentaToneMapCurve::ZentaToneMapCurve(double blackGamma, double knee)
    : BlackGammaKneeCurve(kX, kResetY, kResetSlope)
{
    applyControlsOrNeutral(blackGamma, knee);
}

void ZentaToneMapCurve::setBlackGammaKnee(double blackGamma, double knee)
{
    checkToneControl(blackGamma, CIC_LOCATION, "Illegal value for black gamma");
    checkToneControl(knee, CIC_LOCATION, "Illegal value for knee point");
    // Restoring the knots first keeps the blends from building on the values of an earlier call.
    resetKnots();
    // A knee of exactly 0.5 blends nothing. Below 0.5 the weight is 2 * knee, so a knee of 0.25
    // gives 0.5. The knee-side targets lie above the reset values 0.737 and 0.868.
    if (knee < 0.5) {
        const double w = 2.0 * knee;
        m_spline.blendY(3, false, 0.95, w);
        m_spline.blendY(4, false, 1.0, w);
        m_spline.blendSlope(2, false, 2.155, w);
        m_spline.blendSlope(3, false, 2.0, w);
        m_spline.blendSlope(4, false, 0.016, w);
        m_spline.blendSlope(5, false, 0.0, w);
    } else if (knee > 0.5) {
        const double w = 2.0 * (1.0 - knee);
        m_spline.blendY(3, false, 0.625, w);
        m_spline.blendY(4, false, 0.705, w);
        m_spline.blendSlope(1, false, 1.204, w);
        m_spline.blendSlope(2, false, 1.807, w);
        m_spline.blendSlope(3, false, 1.0, w);
        m_spline.blendSlope(4, false, 1.0, w);
        m_spline.blendSlope(5, false, 0.5, w);
    }
    // Black gamma below 0.5 blends knot 1 toward 0.033, which is under its reset value of 0.17.
    if (blackGamma < 0.5) {
        const double w = 2.0 * blackGamma;
        m_spline.blendY(1, false, 0.033, w);
        m_spline.blendSlope(0, false, 0.0, w);
        m_spline.blendSlope(1, false, 0.504, w);
        m_spline.blendSlope(2, false, 2.0, w);
    } else if (blackGamma > 0.5) {
        const double w = 2.0 * (1.0 - blackGamma);
        m_spline.blendY(1, false, 0.31, w);
        m_spline.blendSlope(0, false, 1.386, w);
        m_spline.blendSlope(1, false, 0.682, w);
        m_spline.blendSlope(2, false, 1.396, w);
        // Above 0.8, knot 2 is also blended, with weight (1 - blackGamma) / 0.2. A black gamma of
        // 0.9 gives 0.5, and 1.0 gives 0.
        if (blackGamma > kBlackGammaLiftStart) {
            m_spline.blendY(2, false, 0.47, (1.0 - blackGamma) / kBlackGammaLiftSpan);
        }
    }
    // The coefficients are recomputed before the full-knee reshaping, which acts on the intervals
    // computed here.
    m_spline.updateCoefficients();
    // Only an exact knee of 0 takes this path.
    if (knee == 0.0) {
        // Full knee: the last interval holds y[4] (1.0) and the one before it is a straight line.
        m_spline.flattenInterval(4);
        m_spline.linearizeInterval(3);
    }
}

} // namespace camera_image_core
