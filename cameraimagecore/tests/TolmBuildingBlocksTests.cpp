/*
 * Checks the building blocks of the TOLM core on their own. These are the face-detect cube and its
 * green lookup, the preview-scaler settings for monitor and TFT, and the TFT view's conversion
 * matrix and its decoding and encoding functions.
 */
#include "auraCalc/cicAuraCalculatorLinear.h"
#include "colorSpace/cicColorSpaces.h"
#include "lutFunc3D/cicLut3dGreenLookup.h"
#include "tolm/cicTolmFaceDetectCube.h"
#include "tolm/cicTolmPreviewScalers.h"
#include "tolm/cicTolmTftView.h"

#include <gtest/gtest.h>

namespace camera_image_core {
namespace {

// Sixteen-bit green values of the cube's 33 grey-axis mesh points, rising from 0 to 65535 and
// saturated over the last three points.
constexpr uint16_t kGreyAxis[33] = {0,     62,    313,   1093,  3327,  6972,  11586, 16551, 21627, 26676, 31584,
                                    36307, 40794, 44971, 48768, 52139, 55057, 57516, 59531, 61132, 62364, 63281,
                                    63950, 64437, 64809, 65088, 65286, 65417, 65493, 65528, 65535, 65535, 65535};

TEST(TolmFaceDetectLookup, GreenOfTheGreyAxisFollowsTheLogToVideoCurve)
{
    Lut3dGreenLookup lookup;
    lookup.setTable(kFaceDetectCubeMesh, getFaceDetectCube(), LutOrderInterleaved, kFaceDetectCubeScale);
    EXPECT_EQ(lookup.evaluate(0.0), 0.0);
    EXPECT_EQ(lookup.evaluate(1.0), 1.0);
    // Mesh point 12 sits at 12 / 32 and reads kGreyAxis[12] = 40794.
    EXPECT_NEAR(lookup.evaluate(12.0 / 32.0), 40794.0 / 65535.0, 1e-12);
    for (int n = 0; n < 33; ++n) {
        EXPECT_NEAR(lookup.evaluate(n / 32.0), kGreyAxis[n] / 65535.0, 1e-12) << "mesh point " << n;
    }
    // Between mesh points the grey axis interpolates linearly.
    EXPECT_NEAR(lookup.evaluate(12.5 / 32.0), (40794.0 + 44971.0) / 2.0 / 65535.0, 1e-12);
}

TEST(TolmFaceDetectLookup, CubeIsTheCurvePerChannel)
{
    const auto cube = getFaceDetectCube();
    ASSERT_EQ(cube.size(), 33u * 33u * 33u * 3u);
    // Red is the slowest index and blue the fastest, with three channels interleaved per cell.
    const auto entry = [&](size_t r, size_t g, size_t b) { return &cube[((r * 33 + g) * 33 + b) * 3]; };
    // Each channel carries the curve of its own coordinate: red 12 gives 40794, green 4 gives 3327
    // and blue 31 gives 65535.
    const uint16_t* rgb = entry(12, 4, 31);
    EXPECT_EQ(rgb[0], 40794);
    EXPECT_EQ(rgb[1], 3327);
    EXPECT_EQ(rgb[2], 65535);
}

TEST(TolmPreviewScalers, MonitorAndTftSettings)
{
    struct Case {
        uint32_t taps;
        int32_t cores;
    };
    for (const Case c : {Case{kMonitorPreviewScalerTaps, kMonitorPreviewScalerCores},
                         Case{kTftPreviewScalerTaps, kTftPreviewScalerCores}}) {
        aura_calc::AuraCalculatorLinear calculator(0);
        // Only taps and cores differ between the two settings; unit scale factors, 16 phases, and
        // 0.5 sharpening and detail are shared.
        configurePreviewScalerCalculator(calculator, c.taps, c.cores);
        EXPECT_EQ(calculator.getInputScaleFactor(), 1u);
        EXPECT_EQ(calculator.getOutputScaleFactor(), 1u);
        EXPECT_EQ(calculator.getNumberOfTaps(), c.taps);
        EXPECT_EQ(calculator.getMaxPhaseNumber(), 16u);
        EXPECT_EQ(calculator.getSharpening(), 0.5);
        EXPECT_EQ(calculator.getDetail(), 0.5);
        EXPECT_EQ(calculator.getParallelFpgaCores(), c.cores);
    }
    EXPECT_EQ(kMonitorPreviewScalerTaps, 5u);
    EXPECT_EQ(kMonitorPreviewScalerCores, 4);
    EXPECT_EQ(kTftPreviewScalerTaps, 4u);
    EXPECT_EQ(kTftPreviewScalerCores, 1);
}

TEST(TolmTftView, ConversionToRec1886KeepsWhite)
{
    const TolmTftView view;
    double matrix[9];
    view.getConversionMatrixToRec1886(matrix);
    for (int row = 0; row < 3; ++row) {
        // Rows summing to 1 map white (1, 1, 1) onto white.
        EXPECT_NEAR(matrix[3 * row] + matrix[3 * row + 1] + matrix[3 * row + 2], 1.0, 1e-9) << "row " << row;
    }
    // Wider primaries: pure red of the view lies outside Rec.1886.
    EXPECT_GT(matrix[0], 1.0);
}

TEST(TolmTftView, DecodesWithTheToneCurveAndEncodesWithInverseGamma)
{
    const TolmTftView view;
    const double knotX[] = {0.0, 0.0801, 0.233, 0.4589, 0.6325, 0.8271, 1.0};
    const double knotY[] = {0.0, 0.0023, 0.0574, 0.5644, 0.9314, 0.9953, 1.0};
    for (int n = 0; n < 7; ++n) {
        // The decoding tone curve passes through each of its seven knots.
        EXPECT_NEAR(view.getDecodingFunction(true)->evaluate(knotX[n]), knotY[n], 1e-12) << "knot " << n;
    }
    const LutFunc* encode = view.getEncodingFunction(0, true);
    // The same encoding object comes back whatever the arguments, and the triple shares it for all
    // three channels.
    EXPECT_EQ(view.getEncodingFunction(2, false), encode);
    const LutFuncTriple* triple = view.getEncodingTriple();
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(triple->getFunction(channel), encode);
    }
    // The inverse of the gamma-2.4 display curve: linear 0.5 encodes near 0.5^(1/2.4).
    EXPECT_NEAR(encode->evaluate(0.5), 0.75, 0.01);
    // Full scale stays at 1.
    EXPECT_EQ(encode->evaluate(1.0), 1.0);
}

} // namespace
} // namespace camera_image_core
