/*
 * Implements a log encoding of RAW signal with a tangent line below a cut point, an adjustment to
 * exposure index and a cubic highlight roll-off. setExposureIndex derives the gray signal, the
 * encoding gain, the encoding offset, the black offset and the maximum code. encodeRaw and
 * decodeRaw use these values, evaluate and inverse add the clamp at 0 and the roll-off above code
 * 0.8, and the remaining methods shift or rescale around them. The constructor therefore always
 * ends with one successful setExposureIndex.
 */
#include "lutFunc/cicTelu3.h"

#include "math/cicResampling.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace camera_image_core {

// Most values are single-precision literals widened to double.
const Telu3Params telu3ParamsGray010{400.0,
                                     0.0039072041399776936,
                                     0.009999999776482582,
                                     0.25659823417663574,
                                     0.39100685715675354,
                                     0.09286412596702576,
                                     0.1111111119389534};

namespace {

constexpr double kLn10 = 2.302585092994046;
constexpr double kLn2 = 0.6931471805599453;
// The encoding gain falls by 0.11/3 of its value per stop of exposure gain above nominal; the
// factor is the double one unit below -0.11.
constexpr double kGainChangePerStop = -0.10999999999999999;
constexpr int kBlackOffsetIterations = 3;
// The highlight roll-off starts at this code and runs up to 1.0.
constexpr double kRollOffStart = 0.8;
constexpr double kRollOffSpan = 1.0 - kRollOffStart;
constexpr double kSceneGray = 0.18;
constexpr int kDumpPrecision = 20;

} // namespace

Telu3::Telu3(const Telu3Params& params, double exposureIndex)
    : m_params(params)
    , m_linSlope(1.0 / (kLn10 * params.cutPoint))
    , m_linOffset(std::log10(params.cutPoint) - m_linSlope * params.cutPoint)
{
    // Below 1 setExposureIndex changes nothing, which would leave the derived values unset.
    setExposureIndex(exposureIndex >= 1.0 ? exposureIndex : m_params.nominalSpeed);
}

bool Telu3::setExposureIndex(double exposureIndex)
{
    if (!(exposureIndex >= 1.0)) {
        return false;
    }
    const double gain = exposureIndex / m_params.nominalSpeed;
    // An unchanged gain returns false without recomputing, so the result tells the caller whether
    // anything was derived again.
    if (gain == m_exposureGain) {
        return false;
    }
    m_exposureGain = gain;
    m_graySignal = m_params.graySignal / gain;
    // One stop up (twice the nominal speed) multiplies the encoding gain by 1 - 0.11/3, about
    // 0.9633.
    m_encodingGain = m_params.encodingGain * (1.0 + std::log(gain) / kLn2 * kGainChangePerStop / 3.0);
    m_encodingOffset = m_params.encodingOffset;
    // The black offset and the encoding offset depend on each other, so three fixed-point rounds
    // approximate both, starting from the parameter offset.
    for (int i = 0; i < kBlackOffsetIterations; ++i) {
        m_blackOffset = ((m_params.encodingBlack - m_encodingOffset) / m_encodingGain - m_linOffset) / m_linSlope;
        m_encodingOffset = m_params.encodingOffset - std::log10(m_blackOffset + 1.0) * m_encodingGain;
    }
    // This is the code of signal 1.0, which ends the roll-off; it is recomputed whenever the gray
    // signal changes.
    m_maxValue = encodeRaw(1.0);
    m_sceneLinearScale = kSceneGray / m_graySignal;
    return true;
}

void Telu3::setGraySignal(double graySignal)
{
    m_params.graySignal = graySignal;
    // The current exposure gain is kept, and the encoding gain, the offsets and the scene-linear
    // scale are left as they are.
    m_graySignal = graySignal / m_exposureGain;
    m_maxValue = encodeRaw(1.0);
}

double Telu3::encodeRaw(double x) const
{
    const double v = (x - m_params.blackSignal) / m_graySignal + m_blackOffset;
    if (v > m_params.cutPoint) {
        return std::log10(v) * m_encodingGain + m_encodingOffset;
    }
    return (v * m_linSlope + m_linOffset) * m_encodingGain + m_encodingOffset;
}

double Telu3::decodeRaw(double code) const
{
    const double p = (code - m_encodingOffset) / m_encodingGain;
    // The line branch is tried first; if its result lies above the cut point, 10^p replaces it,
    // mirroring the test in encodeRaw.
    double v = (p - m_linOffset) / m_linSlope;
    if (v > m_params.cutPoint) {
        v = std::pow(10.0, p);
    }
    return (v - m_blackOffset) * m_graySignal + m_params.blackSignal;
}

double Telu3::evaluate(double x) const
{
    const double r = encodeRaw(x);
    if (r < 0.0) {
        return 0.0;
    }
    // With a maximum code of 1 or less, there is no roll-off and the code passes unchanged.
    if (r > kRollOffStart && m_maxValue > 1.0) {
        // Hermite cubic from (0.8, 0.8) with slope 1 to (MaxValue, 1.0) with slope e^2.
        double w[4];
        hermiteBasis(w, r, kRollOffStart, m_maxValue);
        // e is the chord slope 0.2 / (MaxValue - 0.8); MaxValue 1.2 gives e 0.5 and an end slope
        // of 0.25.
        const double e = kRollOffSpan / (m_maxValue - kRollOffStart);
        return kRollOffStart * w[0] + 1.0 * w[1] + w[2] + w[3] * (e * e);
    }
    return r;
}

void Telu3::prepare() {}

double Telu3::inverse(double code) const
{
    if (code < 0.0) {
        return 0.0;
    }
    if (code > kRollOffStart && m_maxValue > 1.0) {
        // The mirrored cubic, from (0.8, 0.8) with slope 1 to (1.0, MaxValue) with slope g^2: an
        // approximate inverse of the roll-off.
        double w[4];
        hermiteBasis(w, code, kRollOffStart, 1.0);
        // g is 1 / e, so MaxValue 1.2 gives g 2 and an end slope of 4, the reciprocal of the
        // forward end slope.
        const double g = (m_maxValue - kRollOffStart) / kRollOffSpan;
        code = kRollOffStart * w[0] + m_maxValue * w[1] + w[2] + w[3] * (g * g);
    }
    return decodeRaw(code);
}

double Telu3::toSceneLinear(double code) const
{
    // The scale is 0.18 divided by the gray signal, so a code that decodes to one gray signal
    // above black gives 0.18.
    return (inverse(code) - m_params.blackSignal) * m_sceneLinearScale;
}

double Telu3::encodeAboveBlack(double x) const
{
    return evaluate(x + m_params.blackSignal);
}

double Telu3::oneStopOverGrayCode() const
{
    // Twice the gray signal above black is one stop over gray.
    return evaluate(2.0 * m_graySignal + m_params.blackSignal);
}

std::string Telu3::dump(const std::string& separator) const
{
    std::ostringstream text;
    // The classic locale and 20 digits keep the text independent of the global locale and precise
    // enough to round-trip doubles.
    text.imbue(std::locale::classic());
    text << std::setprecision(kDumpPrecision);
    text << "Param.nominalSpeed:" << m_params.nominalSpeed << separator;
    text << "Param.blackSignal:" << m_params.blackSignal << separator;
    text << "Param.encodingGain:" << m_params.encodingGain << separator;
    text << "Param.encodingOffset:" << m_params.encodingOffset << separator;
    text << "Param.encodingBlack:" << m_params.encodingBlack << separator;
    text << "Param.cutPoint:" << m_params.cutPoint << separator;
    text << "ExposureGain:" << m_exposureGain << separator;
    text << "GraySignal:" << m_graySignal << separator;
    text << "EncodingGain:" << m_encodingGain << separator;
    text << "EncodingOffset:" << m_encodingOffset << separator;
    text << "BlackOffset:" << m_blackOffset << separator;
    text << "LinSlope:" << m_linSlope << separator;
    text << "LinOffset:" << m_linOffset << separator;
    // The last value is followed by a null character instead of the separator.
    text << "MaxValue:" << m_maxValue << '\0';
    return text.str();
}

} // namespace camera_image_core
