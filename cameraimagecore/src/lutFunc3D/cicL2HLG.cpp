/*
 * Converts between display light and HLG signal. The peak luminance sets both the system gamma and
 * the scale from the 10000 cd/m^2 full scale to the display's range. evaluate removes the OOTF by
 * luminance-weighting the channels and then applies the OETF. decode inverts the OETF and then
 * reapplies the OOTF.
 */
#include "lutFunc3D/cicL2HLG.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace camera_image_core {

namespace {

constexpr double kDefaultPeakLuminance = 1000.0;
constexpr double kReferencePeakLuminance = 1000.0;
constexpr double kDefaultSystemGamma = 1.2;
constexpr double kSystemGammaPerDecade = 0.42;
// Linear 1.0 stands for this luminance.
constexpr double kFullScaleLuminance = 10000.0;
// Luminance weights of the BT.2020 primaries.
constexpr double kWeightR = 0.2627;
constexpr double kWeightG = 0.678;
constexpr double kWeightB = 0.0593;

} // namespace

L2HLG::L2HLG()
    : m_peakLuminance(kDefaultPeakLuminance)
    , m_systemGamma(kDefaultSystemGamma)
    , m_a(0.17883277)
    , m_b(0.28466892)
    , m_c(0.55991073)
    , m_signalScale(std::exp((1.0 - m_c) / m_a) + m_b)
{
}

void L2HLG::setPeakLuminance(double peak)
{
    m_peakLuminance = peak;
    // Peak 1000 gives 1.2, and peak 4000 gives about 1.453. Peak 100 would give 0.78, which is
    // raised to 1.
    m_systemGamma =
        std::max(1.0, kDefaultSystemGamma + kSystemGammaPerDecade * std::log10(peak / kReferencePeakLuminance));
}

double L2HLG::oetf(double v) const
{
    // Both branches give 0.5 at v = 1, so the curve is continuous.
    return v <= 1.0 ? 0.5 * std::sqrt(v) : m_a * std::log(v - m_b) + m_c;
}

double L2HLG::inverseOetf(double e) const
{
    // 0.5 maps back to 1, matching the oetf split.
    return e <= 0.5 ? 4.0 * e * e : std::exp((e - m_c) / m_a) + m_b;
}

void L2HLG::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    // With peak 1000, d is 10, so linear 0.1 (1000 cd/m^2) becomes 1.0 relative to the peak.
    const double d = kFullScaleLuminance / m_peakLuminance;
    const double y = kWeightR * (r * d) + kWeightG * (g * d) + kWeightB * (b * d);
    // Black is special-cased because the exponent is negative for gamma above 1 (-1/6 at 1.2), and
    // pow(0, negative) is not finite.
    const double e = y != 0.0 ? std::pow(y, (1.0 - m_systemGamma) / m_systemGamma) : 0.0;
    const auto encode = [&](double channel) {
        // Negative light becomes 0, so neither the square root nor the log receives a negative
        // argument.
        const double v = std::clamp(channel * d * e, 0.0, DBL_MAX);
        // A peak-relative 1.0 becomes the signal scale and therefore encodes to 1.0.
        return oetf(v * m_signalScale);
    };
    *rOut = encode(r);
    *gOut = encode(g);
    *bOut = encode(b);
}

void L2HLG::prepare() {}

void L2HLG::decode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    const double er = inverseOetf(r) / m_signalScale;
    const double eg = inverseOetf(g) / m_signalScale;
    const double eb = inverseOetf(b) / m_signalScale;
    const double ys = kWeightR * er + kWeightG * eg + kWeightB * eb;
    // Reapplies the system gamma on the signal luminance and returns to the 10000 cd/m^2 full
    // scale.
    const double k = std::pow(ys, m_systemGamma - 1.0) * (m_peakLuminance / kFullScaleLuminance);
    *rOut = er * k;
    *gOut = eg * k;
    *bOut = eb * k;
}

} // namespace camera_image_core
