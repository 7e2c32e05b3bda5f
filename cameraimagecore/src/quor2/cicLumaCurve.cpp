/*
 * Builds one seven-knot cubic spline for HDR luma mapping from constant tables. The first three
 * knots are fixed; the last four come from one of six tails, chosen by peak luminance and
 * reference white. Each setter stores its value and rebuilds at once, so the stored pair describes
 * the last request, which may differ from the knots in use after a rejected value.
 */
#include "quor2/cicLumaCurve.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicLutSampling.h"
#include "math/cicSplineKnots.h"

namespace camera_image_core {

namespace {

constexpr int kKnotCount = 7;
using LumaColumn = KnotColumn<kKnotCount>;
constexpr LumaColumn kX = {0.0, 0.05, 0.0927, 0.39, 0.57, 0.8, 1.0};

// Knots 0 to 2 are the same at every setting; knots 3 to 6 follow peak luminance and reference
// white.
constexpr int kSharedKnotCount = 3;
constexpr double kSharedY[kSharedKnotCount] = {0.0, 0.0015, 0.0183};
constexpr double kSharedSlope[kSharedKnotCount] = {0.002, 0.1111111, 0.8904359};

struct LumaTail {
    double y[kKnotCount - kSharedKnotCount];
    double slope[kKnotCount - kSharedKnotCount];
};

// The white-200 tails raise knots 3 and 4 (0.38 and 0.58, against 0.335 and 0.519); the top knot
// depends on the peak alone: 0.751, 0.83 or 0.9.
constexpr LumaTail kPeak1000White100 = {{0.335, 0.519, 0.686, 0.751}, {1.1174062, 0.9009268, 0.5192989, 0.062}};
constexpr LumaTail kPeak1000White200 = {{0.38, 0.58, 0.716, 0.751}, {1.2734062, 0.9009268, 0.3342989, 0.062}};
constexpr LumaTail kPeak2000White100 = {{0.335, 0.519, 0.718, 0.83}, {1.1174062, 0.9559268, 0.749, 0.334}};
constexpr LumaTail kPeak2000White200 = {{0.38, 0.58, 0.75, 0.83}, {1.2734062, 0.9559268, 0.65, 0.3}};
constexpr LumaTail kPeak4000White100 = {{0.335, 0.519, 0.733, 0.9}, {1.1174062, 0.9559268, 0.9060465, 0.685}};
constexpr LumaTail kPeak4000White200 = {{0.38, 0.58, 0.78, 0.9}, {1.2734062, 0.9559268, 0.76, 0.5}};

void writeKnots(CubicSpline& spline, const LumaTail& tail)
{
    LumaColumn y{};
    LumaColumn slope{};
    for (int k = 0; k < kKnotCount; ++k) {
        const bool shared = k < kSharedKnotCount;
        // Example: k = 4 reads tail entry 1, so peak 2000 with white 200 gives value 0.58 and
        // slope 0.9559268.
        y[k] = shared ? kSharedY[k] : tail.y[k - kSharedKnotCount];
        slope[k] = shared ? kSharedSlope[k] : tail.slope[k - kSharedKnotCount];
    }
    setKnotValuesAndSlopes(spline, y, slope);
}

} // namespace

LumaCurve::LumaCurve()
    : m_spline(kKnotCount)
{
    try {
        // The abscissae are written once; later updates change only values and slopes.
        setKnotAbscissae(m_spline, kX);
        update();
    } catch (const CicSignal& signal) {
        logSignal(signal);
    }
}

void LumaCurve::setReferenceWhite(double white)
{
    // The white is stored before the update, so a rejected white remains and makes the next peak
    // change throw as well.
    m_referenceWhite = white;
    update();
}

void LumaCurve::setPeakLuminance(double peak)
{
    m_peakLuminance = peak;
    update();
}

void LumaCurve::update()
{
    // Whites are compared exactly, so 150 fails at every listed peak.
    const bool white100 = m_referenceWhite == 100.0;
    const bool white200 = m_referenceWhite == 200.0;
    const LumaTail* tail = nullptr;
    if (m_peakLuminance == 1000.0) {
        if (!white100 && !white200) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value");
        }
        tail = white100 ? &kPeak1000White100 : &kPeak1000White200;
    } else if (m_peakLuminance == 2000.0) {
        if (!white100 && !white200) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illigal value");
        }
        tail = white100 ? &kPeak2000White100 : &kPeak2000White200;
    } else if (m_peakLuminance == 4000.0) {
        if (!white100 && !white200) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value");
        }
        tail = white100 ? &kPeak4000White100 : &kPeak4000White200;
    }
    // With no tail, the knots keep their previous values and only the coefficients are recomputed.
    if (tail) {
        writeKnots(m_spline, *tail);
    }
    m_spline.updateCoefficients();
}

double LumaCurve::evaluate(double x) const
{
    return clampUnit(m_spline.evaluate(x));
}

} // namespace camera_image_core
