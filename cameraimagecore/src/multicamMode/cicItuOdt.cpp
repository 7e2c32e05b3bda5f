/*
 * Renders Telu4-encoded camera RGB to the display signal of each target in kTargets. The pixel is
 * decoded and converted to the target primaries by a matrix that already includes the target's
 * diffuse-white gain. Out-of-range colours are then compressed, and each channel is encoded with
 * the BT.709 OETF, the PQ chain or the HLG OETF. Some targets then pass through a panel conversion
 * or the embedded panel cube. setTarget sets m_matrix and m_target together, and evaluate looks
 * the target up again by m_target to find its encoding and final step.
 */
#include "multicamMode/cicItuOdt.h"

#include "error/cicErrorCode.h"
#include "lutFunc/cicTelu4.h"
#include "math/cicMatrix3x3.h"
#include "multicamMode/cicCinemaKneeCubes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace camera_image_core::multicam_mode {

namespace {

enum class Encoding { Sdr, Pq, Hlg };
enum class FinalStep { None, PanelSdr, Tft, PanelCube };

// matrixTowards is the colour-space id whose primaries the matrix converts into. Several ids share
// primaries and differ only in their final step.
struct Target {
    unsigned id;
    unsigned matrixTowards;
    Encoding encoding;
    FinalStep finalStep;
    double diffuseWhite; // cd/m2 of the reference white (PQ and HLG)
};

// Ids 9 and 17 reuse the primaries and PQ encoding of 5 and 15, then apply the panel cube. Ids 8
// and 14 reuse the primaries of 0, then apply a panel conversion.
constexpr Target kTargets[] = {
    {0, 0, Encoding::Sdr, FinalStep::None, 0.0},       {1, 1, Encoding::Sdr, FinalStep::None, 0.0},
    {8, 0, Encoding::Sdr, FinalStep::PanelSdr, 0.0},   {14, 0, Encoding::Sdr, FinalStep::Tft, 0.0},
    {5, 5, Encoding::Pq, FinalStep::None, 100.0},      {15, 15, Encoding::Pq, FinalStep::None, 203.0},
    {9, 5, Encoding::Pq, FinalStep::PanelCube, 100.0}, {17, 15, Encoding::Pq, FinalStep::PanelCube, 203.0},
    {6, 6, Encoding::Hlg, FinalStep::None, 100.0},     {16, 16, Encoding::Hlg, FinalStep::None, 203.0},
};

std::optional<Target> findTarget(unsigned id)
{
    for (const Target& target : kTargets) {
        if (target.id == id) {
            return target;
        }
    }
    return std::nullopt;
}

constexpr double kPqOotfLinearLimit = 0.0003024;
constexpr double kPqOotfLinearSlope = 267.84;
constexpr double kPqOotfScale = 59.5208;
constexpr double kBt709Alpha = 1.099;
constexpr double kBt709Beta = 0.099;

// The linear light (1 = 10000 cd/m2) that the PQ reference OOTF maps to luminance cd/m2.
double pqReferenceInverseOotf(double luminance)
{
    // This inverts pqReferenceOotf. Example: 100 cd/m2 gives signal 1, above the threshold of
    // about 0.081, so the result is 1 / 59.5208 ≈ 0.0168. That is the linear value that
    // pqReferenceOotf maps back to 100.
    const double signal = std::pow(luminance / 100.0, 1.0 / 2.4);
    if (signal > kPqOotfLinearLimit * kPqOotfLinearSlope) {
        return std::pow((signal + kBt709Beta) / kBt709Alpha, 1.0 / 0.45) / kPqOotfScale;
    }
    return signal / kPqOotfLinearSlope;
}

// The scene-light gain of an HLG display (peak 1000 cd/m2, system gamma 1.2) showing a grey of luminance.
double hlgGreyGain(double luminance)
{
    constexpr double kPeak = 1000.0;
    constexpr double kSystemGamma = 1.2;
    // This equals (luminance / 1000)^(1 / 1.2). Example: 203 cd/m2 gives about 0.265.
    return std::pow(luminance / kPeak, (1.0 - kSystemGamma) / kSystemGamma) * luminance / kPeak;
}

double bt709Oetf(double x)
{
    // The input is clamped to [0, 1], with a linear segment of slope 4.5 near black.
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    if (x < 0.018053968510807) {
        return 4.5 * x;
    }
    return 1.09929682680944 * std::pow(x, 0.45) - 0.09929682680944;
}

// Display luminance in cd/m2 of linear light x through the PQ reference OOTF.
double pqReferenceOotf(double x)
{
    if (x < 0.0) {
        return 0.0;
    }
    double signal = 0.0;
    if (x <= kPqOotfLinearLimit) {
        signal = kPqOotfLinearSlope * x;
    } else if (x <= 1.0) {
        signal = kBt709Alpha * std::pow(kPqOotfScale * x, 0.45) - kBt709Beta;
    } else {
        // Any input above 1 gives this one fixed signal.
        signal = 6.812918908907964;
    }
    // Example: signal 1 gives 100 cd/m2.
    return signal <= 0.0 ? 0.0 : 100.0 * std::pow(signal, 2.4);
}

double pqInverseEotf(double luminance)
{
    // Luminance is normalised to 10000 cd/m2 and clamped to [0, 1]. Example: 10000 cd/m2 gives y =
    // 1 and a ratio of 19.6875 / 19.6875, so the output is 1.
    const double y = std::pow(std::clamp(luminance / 10000.0, 0.0, 1.0), 0.1593017578125);
    return std::pow((0.8359375 + 18.8515625 * y) / (1.0 + 18.6875 * y), 78.84375);
}

double hlgOetf(double x)
{
    if (x < 0.0) {
        return 0.0;
    }
    x = std::min(x, 1.0);
    // The square-root and log branches meet at 1/12, where both give 0.5.
    if (x <= 1.0 / 12.0) {
        return std::sqrt(3.0 * x);
    }
    return 0.17883277 * std::log(12.0 * x - 0.28466892) + 0.55991073;
}

// SDR, and any value outside the enum, falls through to the BT.709 OETF.
double encode(Encoding encoding, double x)
{
    switch (encoding) {
    case Encoding::Pq:
        return pqInverseEotf(pqReferenceOotf(x));
    case Encoding::Hlg:
        return hlgOetf(x);
    case Encoding::Sdr:
        break;
    }
    return bt709Oetf(x);
}

// Colours whose largest component exceeds 1 are pulled towards a common level, fully above 2.
void compressGamut(double* rgb)
{
    // weight is 0 when no component exceeds 1, and then only the clamp to [0, 1] acts. Example:
    // (3, 1, 0) gives excess 2, weight 1 and h = 2/3, and the result after clamping is (1, 1,
    // 0.4).
    const double excess = std::max({rgb[0], rgb[1], rgb[2]}) - 1.0;
    const double weight = std::pow(std::clamp(excess, 0.0, 1.0), 0.1);
    const double h =
        (std::max(1.0, std::fabs(rgb[0])) + std::max(1.0, std::fabs(rgb[1])) + std::max(1.0, std::fabs(rgb[2])) - 3.0) /
        3.0;
    for (int c = 0; c < 3; ++c) {
        const double x = rgb[c];
        rgb[c] = std::clamp(x + ((std::fabs(x) + h) / (h + 1.0) - x) * weight, 0.0, 1.0);
    }
}

} // namespace

ItuOdt::ItuOdt()
    : m_source(m_colorSpaces.getColorSpace(ColorSpaceRuga4Telu4))
    , m_panelSdrConversion(m_colorSpaces.getColorSpace(ColorSpaceRec1886),
                           m_colorSpaces.getColorSpace(ColorSpaceViewfinderOledSdr))
    , m_tftConversion(m_colorSpaces.getColorSpace(ColorSpaceRec1886),
                      m_colorSpaces.getColorSpace(ColorSpaceViewfinderTftSdr))
    , m_panelCube(kCinemaKneeCubeMesh, viewfinderPanelCube(), LutOrderInterleaved, kCinemaKneeCubeScale, 0)
{
}

int ItuOdt::setTarget(unsigned id)
{
    const std::optional<Target> target = findTarget(id);
    if (!target) {
        return ErrorCodeIllegalValue;
    }
    double gain = 1.0;
    // SDR targets keep a gain of 1.
    if (target->encoding == Encoding::Pq) {
        gain = pqReferenceInverseOotf(target->diffuseWhite);
    } else if (target->encoding == Encoding::Hlg) {
        gain = hlgGreyGain(target->diffuseWhite);
    }
    // m_target and m_matrix change only after the lookup succeeds, so an unknown id leaves both as
    // they were.
    m_target = static_cast<int32_t>(id);
    // Every entry is scaled by the gain, so scene linear 1 ends at the target's diffuse white
    // after encoding.
    m_source->getConversionMatrix(*m_colorSpaces.getColorSpace(target->matrixTowards), m_matrix);
    for (double& entry : m_matrix) {
        entry *= gain;
    }
    return ErrorCodeSuccess;
}

void ItuOdt::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    const std::optional<Target> target = findTarget(static_cast<unsigned>(m_target));
    double rgb[3];
    // Negative decoded values become 0 before the matrix is applied.
    multiplyMatrix3x3Vector(m_matrix, &rgb[0], &rgb[1], &rgb[2], std::max(0.0, telu4Decode(r)),
                            std::max(0.0, telu4Decode(g)), std::max(0.0, telu4Decode(b)));
    compressGamut(rgb);
    // An m_target that is not in kTargets falls back to SDR encoding with no final step.
    const Encoding encoding = target ? target->encoding : Encoding::Sdr;
    for (double& channel : rgb) {
        channel = encode(encoding, channel);
    }
    // Each final step writes the outputs itself and returns; only None falls through to the plain
    // copy.
    switch (target ? target->finalStep : FinalStep::None) {
    case FinalStep::PanelSdr:
        m_panelSdrConversion.evaluate(rOut, gOut, bOut, rgb[0], rgb[1], rgb[2]);
        return;
    case FinalStep::Tft:
        m_tftConversion.evaluate(rOut, gOut, bOut, rgb[0], rgb[1], rgb[2]);
        return;
    case FinalStep::PanelCube:
        m_panelCube.evaluate(rOut, gOut, bOut, rgb[0], rgb[1], rgb[2]);
        return;
    case FinalStep::None:
        break;
    }
    *rOut = rgb[0];
    *gOut = rgb[1];
    *bOut = rgb[2];
}

} // namespace camera_image_core::multicam_mode
