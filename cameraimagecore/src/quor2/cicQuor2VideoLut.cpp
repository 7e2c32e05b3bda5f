/*
 * Evaluates a video LUT for one RGB sample on either an SDR path or an HDR path that ends in PQ or
 * HLG. setColorSpace chooses the path by comparing the target's name with the core's colour spaces
 * 5 and 6. It also sets the chroma preset, the chroma-luma mode and, for SDR, the output matrix
 * and encoder. Both paths split the sample into opponent luma and chroma, reshape the chroma by
 * hue and magnitude, re-tone the luma, and recombine. SDR then linearises, converts and encodes
 * with per-channel video curves. HDR converts to linear BT.2020 light capped by the peak
 * luminance.
 */
#include "quor2/cicQuor2VideoLut.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicSharedDisplayCurves.h"
#include "math/cicMatrix3x3.h"
#include "quor2/cicQuor2OpponentColor.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

// BT.2020 light of the HDR path towards the output primaries.
constexpr double kHdrOutputMatrix[9] = {0.9906881,  0.0925397, -0.0832278, 0.0466322, 1.1875269,
                                        -0.2341591, 0.0014036, -0.094602,  1.0931984};
// Linear working RGB towards Rec.1886 primaries, before the conversion to the SDR target.
constexpr double kSdrBaseMatrix[9] = {1.6175234,  -0.5372866, -0.0802368, -0.0705727, 1.3346131,
                                      -0.2640403, -0.00516,   -0.174476,  1.179636};

// One knot of the chroma-compression curve: input, output and slope at that input.
struct Knot {
    double x;
    double y;
    double slope;
};
// Entry k sets knot k. The first two pass through (-1,-1) and (0,0) with slope 1, and the slopes
// then drop to 0.3, 0.05 and 0.
constexpr Knot kChromaCompressionKnots[] = {
    {-1.0, -1.0, 1.0},     {0.0, 0.0, 1.0}, {0.26666664, 0.16666665, 0.3}, {1.3333332, 0.29999997, 0.05},
    {1.0, 0.3333333, 0.0},
};

// Preset indices for m_chromaCurve.setPreset: three SDR presets chosen by gamut area, and one for
// PQ and HLG.
constexpr int kSdrChromaPresetSmall = 0;
constexpr int kSdrChromaPresetMedium = 1;
constexpr int kSdrChromaPresetLarge = 2;
constexpr int kHdrChromaPreset = 3;

double clampUnitInterval(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

Quor2VideoLut::Quor2VideoLut(const Quor2LookCore* core)
    : m_toneCurve(0.5, 0.5)
    , m_linearizer(getSharedPfwl2725())
    , m_core(core)
    , m_chromaCompression(static_cast<int>(std::size(kChromaCompressionKnots)))
{
    // Checked before setColorSpace, which is the first code to dereference the core.
    if (core == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Video LUT without an image core");
    }
    m_chromaCurve.setGain(1.0);
    // A larger tone compression widens chroma; for example, compression 0.3 gives a scale of 1.1.
    // setBlackGammaAndKnee recomputes it with the same formula.
    m_chromaScale = 1.0 + m_toneCurve.getCompression() / 3.0;
    setColorSpace(*core->getColorSpace(0));
    for (size_t k = 0; k < std::size(kChromaCompressionKnots); ++k) {
        const int knot = static_cast<int>(k);
        m_chromaCompression.setX(knot, false, kChromaCompressionKnots[k].x);
        m_chromaCompression.setY(knot, false, kChromaCompressionKnots[k].y);
        m_chromaCompression.setSlope(knot, false, kChromaCompressionKnots[k].slope);
    }
    // Called once after all knots are set so the curve's coefficients match the table.
    m_chromaCompression.updateCoefficients();
}

void Quor2VideoLut::setHueSaturation(int knot, double value)
{
    m_hueCurve.setHueSaturation(knot, value);
}

void Quor2VideoLut::setChromaGain(double gain)
{
    m_chromaCurve.setGain(gain);
}

void Quor2VideoLut::setBlackGammaAndKnee(double blackGamma, double knee)
{
    m_toneCurve.setBlackGammaKnee(blackGamma, knee);
    m_chromaScale = 1.0 + m_toneCurve.getCompression() / 3.0;
}

void Quor2VideoLut::setVideoGamma(int channel, double gamma)
{
    if (channel >= 0 && channel < 3) {
        // Stored as a reciprocal power, so gamma 2.4 becomes about 0.4167.
        m_videoCurves[channel].setPower(1.0 / gamma);
    }
}

void Quor2VideoLut::setVideoGain(int channel, double gain)
{
    if (channel >= 0 && channel < 3) {
        m_videoCurves[channel].setGain(gain);
    }
}

void Quor2VideoLut::setVideoBlack(int channel, double black)
{
    if (channel >= 0 && channel < 3) {
        m_videoCurves[channel].setBlack(black);
    }
}

void Quor2VideoLut::setColorSpace(const ColorSpaceInfo& target)
{
    // PQ is tested first, so a target matching both names counts only as PQ.
    const bool pq = target.hasName(m_core->getColorSpace(5)->getName(), 0);
    const bool hlg = !pq && target.hasName(m_core->getColorSpace(6)->getName(), 0);
    // Targets with a gamma but no approximate encoder take the exact one; a target without any
    // (a log encoding) cannot be an SDR video output.
    const LutFunc* encoder = target.getEncodingFunction(1, false);
    if (encoder == nullptr) {
        encoder = target.getEncodingFunction(1, true);
    }
    if (!pq && !hlg && encoder == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Video target without an encoding");
    }
    // Exactly one output mode at a time, so that a PQ target followed by an HLG one encodes HLG.
    m_pq = pq ? 1 : 0;
    m_hlg = hlg ? 1 : 0;
    // On the HDR path m_targetEncoder keeps its previous value; the HDR evaluation never reads it,
    // and evaluateHdrLinear reads kHdrOutputMatrix directly.
    if (pq || hlg) {
        m_chromaCurve.setPreset(kHdrChromaPreset);
        m_chromaLumaCurve.setMode(1);
        std::copy(std::begin(kHdrOutputMatrix), std::end(kHdrOutputMatrix), m_outputMatrix);
        return;
    }
    m_chromaLumaCurve.setMode(0);
    double toTarget[9];
    m_core->getColorSpace(0)->getConversionMatrix(target, toTarget);
    // Combines the fixed working-to-Rec.1886 matrix with the conversion from colour space 0 to the
    // target.
    multiplyMatrix3x3(toTarget, kSdrBaseMatrix, m_outputMatrix);
    m_targetEncoder = encoder;
    const double area = target.getGamutArea();
    // The thresholds are float literals widened to double. An area of 0.155, or one exactly at
    // either threshold, takes the medium preset.
    if (area < static_cast<double>(0.15F)) {
        m_chromaCurve.setPreset(kSdrChromaPresetSmall);
    } else if (area > static_cast<double>(0.16F)) {
        m_chromaCurve.setPreset(kSdrChromaPresetLarge);
    } else {
        m_chromaCurve.setPreset(kSdrChromaPresetMedium);
    }
}

void Quor2VideoLut::setReferenceWhite(double white)
{
    m_referenceWhite = white;
    m_lumaCurve.setReferenceWhite(white);
}

void Quor2VideoLut::setPeakLuminance(double peak)
{
    m_peakLuminance = peak;
    m_l2hlg.setPeakLuminance(peak);
    m_chromaLumaCurve.setPeakLuminance(peak);
    m_lumaCurve.setPeakLuminance(peak);
}

// PQ encodes each linear channel on its own. HLG takes all three together and is then clamped to
// [0,1].
void Quor2VideoLut::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    if (m_pq == 0 && m_hlg == 0) {
        evaluateSdr(rOut, gOut, bOut, r, g, b);
        return;
    }
    double linear[3];
    evaluateHdrLinear(&linear[0], &linear[1], &linear[2], r, g, b);
    if (m_pq != 0) {
        *rOut = m_l2pq.evaluate(linear[0]);
        *gOut = m_l2pq.evaluate(linear[1]);
        *bOut = m_l2pq.evaluate(linear[2]);
        return;
    }
    m_l2hlg.evaluate(rOut, gOut, bOut, linear[0], linear[1], linear[2]);
    *rOut = clampUnitInterval(*rOut);
    *gOut = clampUnitInterval(*gOut);
    *bOut = clampUnitInterval(*bOut);
}

void Quor2VideoLut::evaluateSdr(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    OpponentColor colour = toOpponent(r, g, b);
    const double chroma = std::hypot(colour.x, colour.y);
    if (chroma != 0.0) {
        const double hue = std::atan2(colour.y, colour.x);
        // Dividing by chroma turns the product into a target magnitude. The chroma curve maps the
        // old magnitude to a new one, and the chroma-luma curve is driven by a 0.3/0.5/0.2
        // weighting instead of the Rec.709 luma used for tone.
        const double k = m_chromaScale * m_hueCurve.evaluate(hue) * m_chromaCurve.evaluate(chroma) *
                         m_chromaLumaCurve.evaluate(0.3 * r + 0.5 * g + 0.2 * b) / chroma;
        colour.x *= k;
        colour.y *= k;
    } else {
        colour.x = 0.0;
        colour.y = 0.0;
    }
    colour.luma = m_toneCurve.evaluate(0.2126 * r + 0.7152 * g + 0.0722 * b);
    double rgb[3];
    fromOpponent(colour, &rgb[0], &rgb[1], &rgb[2]);
    for (double& channel : rgb) {
        // Each channel is clamped to [0,1] before linearising, and again before the target encoder
        // below.
        channel = m_linearizer->evaluate(clampUnitInterval(channel));
    }
    double out[3];
    multiplyMatrix3x3Vector(m_outputMatrix, &out[0], &out[1], &out[2], rgb[0], rgb[1], rgb[2]);
    for (int c = 0; c < 3; ++c) {
        const double encoded = m_targetEncoder->evaluate(clampUnitInterval(out[c]));
        out[c] = m_videoCurves[c].evaluate(encoded);
    }
    *rOut = out[0];
    *gOut = out[1];
    *bOut = out[2];
}

void Quor2VideoLut::evaluateHdrLinear(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    OpponentColor colour = toOpponent(r, g, b);
    const double chroma = std::hypot(colour.x, colour.y);
    if (chroma == 0.0) {
        colour.x = 0.0;
        colour.y = 0.0;
    } else {
        const double hue = std::atan2(colour.y, colour.x);
        // The curve acts on the square root of chroma, and the result is squared; with an identity
        // curve, 0.25 gives 0.5 and then 0.25 again.
        const double shaped = m_chromaCurve.evaluate(std::sqrt(chroma));
        const double compressed = shaped * shaped * m_chromaLumaCurve.evaluate(0.3 * r + 0.5 * g + 0.2 * b);
        const double x = std::cos(hue) * compressed;
        const double y = std::sin(hue) * compressed;
        double k = 0.0;
        // Exact comparisons, so a reference white of 150 throws here. A neutral sample skips this
        // branch and never throws.
        if (m_referenceWhite == 100.0) {
            k = 0.5396826;
        } else if (m_referenceWhite == 200.0) {
            k = 0.6507937;
        } else {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal value");
        }
        // Compresses along an axis turned by t, about 0.0397 rad for white 100 and 0.1508 for
        // white 200. Only the component u along that axis goes through the compression curve; v is
        // kept, and both are turned back.
        const double t = k - 0.5;
        const double u = m_chromaCompression.evaluate(x * std::cos(t) + y * std::sin(t));
        const double v = y * std::cos(t) - x * std::sin(t);
        colour.x = u * std::cos(t) - v * std::sin(t);
        colour.y = u * std::sin(t) + v * std::cos(t);
    }
    // Negative luma from the luma curve is raised to 0.
    colour.luma = std::max(0.0, m_lumaCurve.evaluate(0.2126 * r + 0.7152 * g + 0.0722 * b));
    double rgb[3];
    fromOpponent(colour, &rgb[0], &rgb[1], &rgb[2]);
    for (double& channel : rgb) {
        channel = m_l2pq.inverse(clampUnitInterval(channel));
    }
    multiplyMatrix3x3Vector(kHdrOutputMatrix, rOut, gOut, bOut, rgb[0], rgb[1], rgb[2]);
    // Peak 1000 gives a limit of 0.1 and any peak of 10000 or more gives 1. The 1e-7 floor keeps
    // every channel above zero.
    const double limit = std::min(m_peakLuminance / 10000.0, 1.0);
    *rOut = std::clamp(*rOut, 1e-7, limit);
    *gOut = std::clamp(*gOut, 1e-7, limit);
    *bOut = std::clamp(*bOut, 1e-7, limit);
}

} // namespace camera_image_core
