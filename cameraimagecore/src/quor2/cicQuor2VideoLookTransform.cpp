/*
 * Maps one RGB sample through a video look and records whether the look was changed. evaluate
 * takes the sample into luma and two chroma axes with the forward matrix. It scales chroma by the
 * hue-curve weight times the chroma gain, and re-tones luma through the inverse tone curve and
 * then the adjustable one. It returns through the inverse matrix, clamps to [0,1] and applies a
 * per-channel video curve. Every look setter sets m_modified; setColorSpace only swaps the matrix
 * pair.
 */
#include "quor2/cicQuor2VideoLookTransform.h"

#include "math/cicMatrix3x3.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

// The opponent matrix (rows Y, x, y) and its inverse, the defaults before a target is set.
constexpr double kOpponentMatrix[9] = {0.2126,     0.7152,    0.0722,     -0.1620294, -0.5450774,
                                       0.70710678, 0.7071068, -0.6422692, -0.06483758};
// Rows give R = Y + 1.1135518 y, G = Y - 0.1324583 x - 0.3310138 y and B = Y + 1.3121073 x, the
// same coefficients as fromOpponent.
constexpr double kInverseOpponentMatrix[9] = {1.0, 0.0, 1.1135518, 1.0, -0.1324583, -0.3310138, 1.0, 1.3121073, 0.0};

} // namespace

// The tone curve starts at black gamma 0.5 and knee 0.5, the values reset restores.
Quor2VideoLookTransform::Quor2VideoLookTransform()
    : m_toneCurve(0.5, 0.5)
{
    std::copy(std::begin(kOpponentMatrix), std::end(kOpponentMatrix), m_forwardMatrix);
    std::copy(std::begin(kInverseOpponentMatrix), std::end(kInverseOpponentMatrix), m_inverseMatrix);
}

void Quor2VideoLookTransform::setHueSaturation(int knot, double value)
{
    m_hueCurve.setHueSaturation(knot, value);
    m_modified = 1;
}

void Quor2VideoLookTransform::setChromaGain(double gain)
{
    m_chromaGain = gain;
    m_modified = 1;
}

void Quor2VideoLookTransform::setBlackGammaAndKnee(double blackGamma, double knee)
{
    m_toneCurve.setBlackGammaKnee(blackGamma, knee);
    m_modified = 1;
}

void Quor2VideoLookTransform::setVideoGamma(int channel, double gamma)
{
    if (channel >= 0 && channel < 3) {
        // Stores the reciprocal as a power, so gamma 2.0 becomes power 0.5; a channel outside 0..2
        // is ignored and the flag stays as it was.
        m_videoCurves[channel].setPower(1.0 / gamma);
        m_modified = 1;
    }
}

void Quor2VideoLookTransform::setVideoGain(int channel, double gain)
{
    if (channel >= 0 && channel < 3) {
        m_videoCurves[channel].setGain(gain);
        m_modified = 1;
    }
}

void Quor2VideoLookTransform::setVideoBlack(int channel, double black)
{
    if (channel >= 0 && channel < 3) {
        m_videoCurves[channel].setBlack(black);
        m_modified = 1;
    }
}

void Quor2VideoLookTransform::setColorSpace(const ColorSpaceInfo& target)
{
    double forward[9];
    double inverse[9];
    bool ok = false;
    target.getRgbToYCbCrMatrix(forward, 4);
    invertMatrix3x3(forward, inverse, &ok);
    // On a singular matrix both stored matrices stay as they were, so forward and inverse remain a
    // matching pair.
    if (!ok) {
        return;
    }
    std::copy(std::begin(forward), std::end(forward), m_forwardMatrix);
    std::copy(std::begin(inverse), std::end(inverse), m_inverseMatrix);
}

// Video curves and matrices are left untouched.
void Quor2VideoLookTransform::reset()
{
    m_toneCurve.setBlackGammaKnee(0.5, 0.5);
    m_chromaGain = 1.0;
    m_hueCurve.reset();
    m_modified = 0;
}

void Quor2VideoLookTransform::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    double luma = 0.0;
    double cb = 0.0;
    double cr = 0.0;
    multiplyMatrix3x3Vector(m_forwardMatrix, &luma, &cb, &cr, r, g, b);
    // A neutral sample has no defined hue, so chroma is zeroed instead of weighted; unlike the
    // video LUT, chroma is scaled by the weight without dividing by its magnitude.
    if (std::hypot(cb, cr) != 0.0) {
        const double weight = m_hueCurve.evaluate(std::atan2(cr, cb)) * m_chromaGain;
        cb *= weight;
        cr *= weight;
    } else {
        cb = 0.0;
        cr = 0.0;
    }
    luma = m_toneCurve.evaluate(m_inverseToneCurve.evaluate(luma));
    double rgb[3];
    // Out-of-range results are clamped to [0,1] before the video curves.
    multiplyMatrix3x3Vector(m_inverseMatrix, &rgb[0], &rgb[1], &rgb[2], luma, cb, cr);
    *rOut = m_videoCurves[0].evaluate(std::clamp(rgb[0], 0.0, 1.0));
    *gOut = m_videoCurves[1].evaluate(std::clamp(rgb[1], 0.0, 1.0));
    *bOut = m_videoCurves[2].evaluate(std::clamp(rgb[2], 0.0, 1.0));
}

} // namespace camera_image_core
