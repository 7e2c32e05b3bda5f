/*
 * Builds two cubic-spline curves from constant knot tables: a chroma compression curve, chosen
 * among four presets and scaled by a gain, and a luma-dependent chroma limit with an SDR knot set
 * and an HDR knot set. Each change writes the abscissae, then the values and slopes, then
 * recomputes the coefficients, because the coefficients depend on all three. The HDR knots are
 * filled in only when HDR mode or a peak luminance is set. Evaluation reads whichever spline the
 * selection flag names.
 */
#include "quor2/cicChromaLumaCurve.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicLutSampling.h"
#include "math/cicSplineKnots.h"

#include <algorithm>
#include <iterator>

namespace camera_image_core {

namespace {

constexpr int kChromaKnotCount = 6;
using ChromaColumn = KnotColumn<kChromaKnotCount>;

struct ChromaPreset {
    ChromaColumn x;
    ChromaColumn y;
    ChromaColumn slope;
};

constexpr ChromaColumn kChromaX = {0.0, 0.0588, 0.2002, 0.3392, 0.5077, 1.0};
// Presets 0 to 2 share their abscissae and first three knots and end at 0.5, 0.7 and 1.0; preset 3
// keeps y close to x, with slopes near 1.
constexpr ChromaPreset kChromaPresets[] = {
    {kChromaX, {0.0, 0.1, 0.3353, 0.4724, 0.4888, 0.5}, {1.70068027, 1.67482517, 1.3743828, 0.36, 0.01376755, 0.02}},
    {kChromaX, {0.0, 0.1, 0.3353, 0.518, 0.6628, 0.7}, {1.70068027, 1.67482517, 1.3743828, 1.159, 0.1387675, 0.087}},
    {kChromaX, {0.0, 0.1, 0.3353, 0.518, 0.7008, 1.0}, {1.70068027, 1.67482517, 1.3743828, 1.159, 1.0, 0.487}},
    {{0.0, 0.02, 0.1, 0.2, 0.6, 1.0}, {0.0, 0.02, 0.11, 0.21, 0.605, 1.0}, {1.0, 1.008, 1.006, 0.992, 0.983, 1.0}},
};
constexpr int kChromaPresetCount = static_cast<int>(std::size(kChromaPresets));

constexpr int kSdrKnotCount = 6;
constexpr KnotColumn<kSdrKnotCount> kSdrX = {0.0, 0.27, 0.4003, 0.549, 0.7, 1.0};
// The SDR limit is 0 at black and at white, and 1 for x between 0.4003 and 0.549.
constexpr KnotColumn<kSdrKnotCount> kSdrY = {0.0, 0.8263, 1.0, 1.0, 0.7968, 0.0};
constexpr KnotColumn<kSdrKnotCount> kSdrSlope = {0.0, 2.8454, 0.0, 0.0, -3.23, 0.0};

// The HDR curve's last three knots depend on the peak luminance: the value of knot 5 (d) and
// the slopes of knots 5 and 6 (c, b).
constexpr int kHdrKnotCount = 7;
constexpr KnotColumn<kHdrKnotCount> kHdrX = {0.0, 0.27, 0.4003, 0.55, 0.8, 0.9, 1.0};
struct HdrTail {
    double d;
    double c;
    double b;
};
constexpr HdrTail kHdrTail1000 = {0.05, -1.5, -0.2};
constexpr HdrTail kHdrTail2000And4000 = {0.1, -1.715, -0.23};

} // namespace

ChromaCurve::ChromaCurve()
    : m_spline(kChromaKnotCount)
{
    try {
        // A CicSignal is logged and not rethrown, which leaves the spline with whatever knots were
        // written before the signal.
        setPreset(0);
    } catch (const CicSignal& signal) {
        logSignal(signal);
    }
}

void ChromaCurve::setPreset(int preset)
{
    // An index outside 0 to 3, such as 4 or -1, reads preset 0 instead of indexing past the table.
    const ChromaPreset& knots = kChromaPresets[preset >= 0 && preset < kChromaPresetCount ? preset : 0];
    setKnotAbscissae(m_spline, knots.x);
    setKnotValuesAndSlopes(m_spline, knots.y, knots.slope);
    m_spline.updateCoefficients();
}

void ChromaCurve::resetPreset()
{
    setPreset(0);
}

double ChromaCurve::evaluate(double x) const
{
    // The gain is applied before the clip at 0: a spline value of 0.6 with gain 2 gives 1.2, and
    // -0.1 gives 0.
    return std::max(0.0, m_spline.evaluate(x) * m_gain);
}

ChromaLumaCurve::ChromaLumaCurve()
    : m_sdrSpline(kSdrKnotCount)
    , m_hdrSpline(kHdrKnotCount)
{
    try {
        // Only the SDR spline is filled here; the HDR spline first gets its knots from setMode(1)
        // or setPeakLuminance.
        initSdrCurve();
    } catch (const CicSignal& signal) {
        logSignal(signal);
    }
}

void ChromaLumaCurve::initSdrCurve()
{
    setKnotAbscissae(m_sdrSpline, kSdrX);
    setKnotValuesAndSlopes(m_sdrSpline, kSdrY, kSdrSlope);
    m_sdrSpline.updateCoefficients();
    m_hdrSelected = false;
}

void ChromaLumaCurve::updateHdrCurve()
{
    setKnotAbscissae(m_hdrSpline, kHdrX);
    HdrTail tail{};
    // Peaks are compared exactly, so 1500 or 999.9 throws.
    if (m_peakLuminance == 1000.0) {
        tail = kHdrTail1000;
    } else if (m_peakLuminance == 2000.0 || m_peakLuminance == 4000.0) {
        tail = kHdrTail2000And4000;
    } else {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value");
    }
    // Whatever the peak, the curve is 1 for the darkest input and 0 at x = 1.
    const KnotColumn<kHdrKnotCount> y = {1.0, 1.0, 0.95, 0.7747159, 0.4, tail.d, 0.0};
    const KnotColumn<kHdrKnotCount> slope = {0.0, 0.0, -0.858, -1.508965, -1.6, tail.c, tail.b};
    setKnotValuesAndSlopes(m_hdrSpline, y, slope);
    m_hdrSpline.updateCoefficients();
}

void ChromaLumaCurve::setMode(int mode)
{
    if (mode == 0) {
        initSdrCurve();
    } else if (mode == 1) {
        // The flag is set only after the update succeeds, so a throw keeps the previous curve
        // selected.
        updateHdrCurve();
        m_hdrSelected = true;
    }
}

void ChromaLumaCurve::setPeakLuminance(double peak)
{
    // The peak is stored before the update, so an illegal peak stays stored and makes later
    // setMode(1) calls throw as well.
    m_peakLuminance = peak;
    updateHdrCurve();
}

double ChromaLumaCurve::evaluate(double x) const
{
    return clampUnit((m_hdrSelected ? m_hdrSpline : m_sdrSpline).evaluate(x));
}

} // namespace camera_image_core
