#pragma once

#include "error/cicExceptions.h"
#include "lutFunc/cicLutFunc.h"
#include "lutFunc/cicLutSampling.h"
#include "math/cicCubicSpline.h"
#include "math/cicSplineKnots.h"

#include <cstddef>

namespace camera_image_core {

// The frame of the tone curves that a black-gamma and a knee control shape: a spline of kN knots
// at fixed abscissae whose values and slopes start from a neutral set, clamped to [0, 1].
template <size_t kN>
class BlackGammaKneeCurve : public LutFunc {
public:
    double evaluate(double x) const override { return clampUnit(m_spline.evaluate(x)); }
    void prepare() override {}

    // CicSignal 3 for a control outside [0, 1], before anything changes.
    virtual void setBlackGammaKnee(double blackGamma, double knee) = 0;
    // Values and slopes of the neutral curve (coefficients not recomputed).
    void resetKnots() { setKnotValuesAndSlopes(m_spline, m_resetY, m_resetSlope); }

protected:
    BlackGammaKneeCurve(const KnotColumn<kN>& x, const KnotColumn<kN>& resetY, const KnotColumn<kN>& resetSlope)
        : m_spline(static_cast<int>(kN))
        , m_resetY(resetY)
        , m_resetSlope(resetSlope)
    {
        setKnotAbscissae(m_spline, x);
    }

    // For the constructors of the curves: shapes the curve by the controls; an illegal control is
    // logged and leaves the neutral curve.
    void applyControlsOrNeutral(double blackGamma, double knee)
    {
        try {
            setBlackGammaKnee(blackGamma, knee);
        } catch (const CicSignal& signal) {
            logSignal(signal);
            resetKnots();
            m_spline.updateCoefficients();
        }
    }

    CubicSpline m_spline;

private:
    KnotColumn<kN> m_resetY;
    KnotColumn<kN> m_resetSlope;
};

} // namespace camera_image_core
