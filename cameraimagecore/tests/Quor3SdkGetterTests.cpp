/*
 * Checks the tables and matrices Quor3SDKImageCore hands out: integer and float 1D LUTs, the
 * shared log QLut tables, constant and calibration matrices, white-balance gains, quorcore log
 * decoding, noise tables and second-stage scaler banks, plus the calls the core refuses. Expected
 * values are rebuilt from the same building blocks the core exposes (its Telu4, QLutLogTable,
 * scanningInterpolation, sampleNoise4dLutCurves, makeCurveMonotonic) and mostly compared exactly.
 * Size, scale and node checks are probed through their error codes, including whether outputs were
 * written before a refusal. decodingDataset and loadDataset build and load a quorcore dataset for
 * the decoding tests, and NoiseCurves with sampledNoise give reference noise curves for the core's
 * current white balance and exposure index.
 */
#include "CapturedCicLog.h"
#include "DatasetTestContainers.h"
#include "ExpectCicSignal.h"
#include "Quor3SdkTestCore.h"
#include "ScanningInterpolation.h"
#include "lutFunc/cicQLutLogTable.h"
#include "lutFunc/cicTelu4.h"
#include "math/cicNoise4dLut.h"
#include "math/cicResampling.h"
#include "protos/quorcore_dataset.pb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace camera_image_core;
using TestSupport::expectCicSignal;
using TestSupport::Quor3SdkTestCore;

namespace {

// Entries per channel in every noise table and reference curve here; the noise getters fill this
// many when passed 16.
constexpr unsigned kNoiseLutSize = 65536;

// With camera type 10 at exposure index 6400, node 25's 2^18-entry table normalises code i to (i -
// 256) / 260991, encodes it with the core's Telu4, clamps to [0, 1] and scales with rounding.
// Example: code 256 maps to input 0 and stores evaluate(0) × 65535 rounded, while codes below 256
// map to negative inputs.
TEST(Quor3SdkGetters, LogLutIsTheEncodingOverThe18BitCodeRange)
{
    Quor3SdkTestCore core(10);
    ASSERT_EQ(core.setParam(1001, 6400), 0);
    const Telu4& telu = *core.getTelu4();
    const int scale = 65535;
    std::vector<uint32_t> table(262144);
    ASSERT_EQ(core.getLut(25, 262144, table.data(), scale), 0);
    // Entry i encodes the linear value of code i, with black at code 256 and white at 261247.
    for (const size_t i : {size_t{0}, size_t{255}, size_t{256}, size_t{1000}, size_t{100000}, size_t{262143}}) {
        // 261247 - 256 = 260991 is the denominator, so code 261247 lands on input 1.
        const double encoded = telu.evaluate((static_cast<double>(i) - 256) / (261247 - 256));
        // Negative encodings give 0 and encodings above 1 give the full scale.
        const double clamped = encoded < 0 ? 0 : std::min(encoded, 1.0);
        // Adding 0.5 before truncation rounds to nearest for the non-negative values here.
        EXPECT_EQ(table[i], static_cast<uint32_t>(clamped * scale + 0.5)) << i;
    }
    EXPECT_EQ(table[256], static_cast<uint32_t>(telu.evaluate(0.0) * scale + 0.5));
    // Makes sure the curve passes 1 near the top of the code range, so the last entry really
    // exercises the clamp.
    ASSERT_GT(telu.evaluate(262143.0 / 260991), 1.0);
    EXPECT_EQ(table.back(), static_cast<uint32_t>(scale)) << "encodings above 1 give the scale";
    // Non-decreasing over all 262144 entries, not just the sampled codes.
    for (size_t i = 1; i < table.size(); ++i) {
        ASSERT_GE(table[i], table[i - 1]) << i;
    }
}

// Size 255 or 262145 answers 3 for each listed node, and scale 262144 with size 5120 answers 5
// even where the scale is unused; node 26, a matrix node, answers 4 to getLut.
TEST(Quor3SdkGetters, IntegerLutSizesAndScaleAreChecked)
{
    Quor3SdkTestCore core(5);
    // One entry larger than any accepted size, so the oversized request never runs past the
    // buffer.
    std::vector<uint32_t> table(262145);
    for (const unsigned node : {25U, 42U, 200U, 201U, 202U, 205U, 206U}) {
        EXPECT_EQ(core.getLut(node, 255, table.data(), 1000), 3) << node;
        EXPECT_EQ(core.getLut(node, 262145, table.data(), 1000), 3) << node;
        // Also for the nodes that do not use the scale.
        EXPECT_EQ(core.getLut(node, 5120, table.data(), 262144), 5) << node;
    }
    EXPECT_EQ(core.getLut(26, 4096, table.data(), 1000), 4);

    const struct {
        unsigned node;
        unsigned size;
        unsigned wrongSize;
    } sized[] = {{200, 262144, 5120}, {201, 5120, 5121}, {202, 5120, 5121}, {205, 262144, 5121}, {206, 5121, 5120}};
    for (const auto& s : sized) {
        EXPECT_EQ(core.getLut(s.node, s.size, table.data(), 1000), 0) << s.node;
        TestSupport::CapturedCicLog log;
        // A wrong size answers 3 and writes one "Illegal size of array" line.
        EXPECT_EQ(core.getLut(s.node, s.wrongSize, table.data(), 1000), 3) << s.node;
        ASSERT_EQ(log.lines().size(), 1U);
        EXPECT_NE(log.lines()[0].find("Illegal size of array"), std::string::npos) << s.node;
    }
}

// The log QLut tables are built once; every read, from any core, gives the values of the log
// table and of its inverse computed by scanning the knots for each code.
TEST(Quor3SdkGetters, LogQLutTablesAreTheLogTableAndItsScannedInverse)
{
    // Reference 18-bit log table; fillTable gives the 262144 forward entries the core must match.
    const QLutLogTable log(18, 230.0);
    std::vector<int32_t> expected(262144);
    log.fillTable(expected);
    QLutLogKnots knots;
    log.buildKnots(knots);
    // Codes 0 to 5120, one per entry of the 5121-entry inverse table.
    std::vector<double> codes(5121);
    for (size_t c = 0; c < codes.size(); ++c) {
        codes[c] = static_cast<double>(c);
    }
    std::vector<double> linear(codes.size(), 0.0);
    // The inverse is the knot curve interpolated at every code, then rounded to the nearest
    // integer.
    TestSupport::scanningInterpolation(static_cast<int>(knots.codes.size()), knots.codes.data(), knots.linear.data(),
                                       static_cast<int>(codes.size()), codes.data(), linear.data());
    std::vector<int32_t> expectedInverse(codes.size());
    for (size_t c = 0; c < codes.size(); ++c) {
        expectedInverse[c] = static_cast<int32_t>(std::round(linear[c]));
    }

    // Camera types 5 and 10 must give identical tables, so the tables do not depend on the camera.
    for (int read = 0; read < 2; ++read) {
        Quor3SdkTestCore core(read == 0 ? 5 : 10);
        std::vector<int32_t> table(262144, -1);
        // The buffers hold signed values but getLut takes uint32_t; scale 0 is passed to both
        // nodes.
        ASSERT_EQ(core.getLut(205, 262144, reinterpret_cast<uint32_t*>(table.data()), 0), 0);
        EXPECT_EQ(table, expected);
        std::vector<int32_t> inverse(5121, -1);
        ASSERT_EQ(core.getLut(206, 5121, reinterpret_cast<uint32_t*>(inverse.data()), 0), 0);
        EXPECT_EQ(inverse, expectedInverse);
    }
}

// Node 42 maps i / 4095 through Telu4's inverse onto 261887 codes offset by 256, rounded, with
// negative results stored as 0; the last entry uses inverse(1.0). Example: entry 2048 uses input
// 2048 / 4095.
TEST(Quor3SdkGetters, InverseLogLutGivesEighteenBitLinearCodes)
{
    Quor3SdkTestCore core(5);
    std::vector<uint32_t> table(4096);
    ASSERT_EQ(core.getLut(42, 4096, table.data(), -1), 0);
    const Telu4& telu = *core.getTelu4();
    const double top = telu.inverse(1.0) * 261887 + 256;
    EXPECT_EQ(table.back(), static_cast<uint32_t>(top + 0.5));
    const double middle = telu.inverse(2048.0 / 4095) * 261887 + 256;
    EXPECT_EQ(table[2048], middle > 0 ? static_cast<uint32_t>(middle + 0.5) : 0U);
}

TEST(Quor3SdkGetters, FloatLutsCarryTheirInputRange)
{
    Quor3SdkTestCore core(10);
    std::vector<float> table(262144);
    float minimum = -1;
    float maximum = -1;
    EXPECT_EQ(core.getLutFloat(43, 75366, table.data(), minimum, maximum), 27);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 75365.25F) << "written before the size check";

    ASSERT_EQ(core.getLutFloat(43, 75367, table.data(), minimum, maximum), 0);
    EXPECT_EQ(table[0], static_cast<float>(telu4Decode(0.0)));
    EXPECT_EQ(table[65535], static_cast<float>(telu4Decode(1.0)));
    EXPECT_EQ(table[75366], static_cast<float>(telu4Decode(75366.0F / 65535.0F)));

    ASSERT_EQ(core.getLutFloat(25, 262144, table.data(), minimum, maximum), 0);
    EXPECT_EQ(maximum, 262143);
    EXPECT_EQ(table[256], static_cast<float>(core.getTelu4()->evaluate(0.0)));
    EXPECT_EQ(core.getLutFloat(25, 4096, table.data(), minimum, maximum), 27);

    minimum = -1;
    maximum = -1;
    EXPECT_EQ(core.getLutFloat(26, 262144, table.data(), minimum, maximum), 4);
    EXPECT_EQ(minimum, -1);
    EXPECT_EQ(maximum, -1);

    // getFloatLut spreads node 43 over [0, 1]: entry 0 decodes 0 and entry 255 decodes 1 within
    // float tolerance; 255 entries answer 3 and node 25 answers 4 here.
    ASSERT_EQ(core.getFloatLut(43, 256, table.data()), 0);
    EXPECT_EQ(table[0], static_cast<float>(telu4Decode(0.0)));
    EXPECT_FLOAT_EQ(table[255], static_cast<float>(telu4Decode(1.0)));
    EXPECT_EQ(core.getFloatLut(43, 255, table.data()), 3);
    EXPECT_EQ(core.getFloatLut(25, 256, table.data()), 4);
}

// Node 26 holds RGB to YCbCr with the Rec. 709 luma weights 0.2126, 0.7152 and 0.0722; both chroma
// rows sum to 0, so grey carries no chroma.
TEST(Quor3SdkGetters, ConstantMatrices)
{
    Quor3SdkTestCore core(10);
    double rgbToYcbcr[9];
    ASSERT_EQ(core.getMatrix(26, rgbToYcbcr), 0);
    const double expected[9] = {0.2126,
                                0.7152,
                                0.0722,
                                -0.11457210605733996,
                                -0.38542789394266,
                                0.5,
                                0.5,
                                -0.45415290830581656,
                                -0.04584709169418339};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(rgbToYcbcr[i], expected[i]) << i;
    }
    double back[9];
    ASSERT_EQ(core.getMatrix(34, back), 0);
    // Multiplies node 34 by node 26 as row-major 3×3 matrices; the product must be the identity
    // within 1e-12, so 34 is the inverse.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += back[r * 3 + k] * rgbToYcbcr[k * 3 + c];
            }
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
        }
    }
    double aces[9];
    ASSERT_EQ(core.getMatrix(44, aces), 0);
    EXPECT_EQ(aces[0], 0.750957362824734);
    EXPECT_EQ(aces[5], -0.008219421964384);
    EXPECT_EQ(aces[8], 1.00135412937497);
    double preTbcc[9];
    // Node 203 is the identity for this camera; node 9 needs colour LUTs and answers 7, and node
    // 25 is no matrix node.
    ASSERT_EQ(core.getMatrix(203, preTbcc), 0);
    EXPECT_EQ(std::vector<double>(preTbcc, preTbcc + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(core.getMatrix(9, preTbcc), 7) << "no colour LUTs in this system";
    EXPECT_EQ(core.getMatrix(25, preTbcc), 4);
}

// Camera types 6, 7 and 12 answer 29 for node 203, while camera type 5 succeeds.
TEST(Quor3SdkGetters, PreTbccMatrixDependsOnTheCameraType)
{
    for (const int cameraType : {6, 7, 12}) {
        Quor3SdkTestCore core(cameraType);
        double matrix[9];
        EXPECT_EQ(core.getMatrix(203, matrix), 29) << cameraType;
    }
    Quor3SdkTestCore calibrated(5);
    double matrix[9] = {};
    EXPECT_EQ(calibrated.getMatrix(203, matrix), 0);
}

// Node 2's gain equals computeWhiteBalanceGains at the effective temperature and tint 0, first the
// default 3200 and then the 5600 override, with green fixed at 1; node 3 answers 4, and monochrome
// mode turns the gains to 1, 1, 1.
TEST(Quor3SdkGetters, WhiteBalanceGainFollowsTheEffectiveTemperature)
{
    Quor3SdkTestCore core(5);
    RgbGain gain;
    ASSERT_EQ(core.getRgbGain(2, gain), 0);
    double red = 0;
    double blue = 0;
    ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, 3200, 0), 0);
    EXPECT_EQ(gain.red, red);
    EXPECT_EQ(gain.green, 1);
    EXPECT_EQ(gain.blue, blue);
    ASSERT_EQ(core.setColorTemperature(5600), 0);
    ASSERT_EQ(core.getRgbGain(2, gain), 0);
    ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, 5600, 0), 0);
    EXPECT_EQ(gain.red, red);
    EXPECT_EQ(core.getRgbGain(3, gain), 4);

    core.setMonochromeMode();
    ASSERT_EQ(core.getRgbGain(2, gain), 0);
    EXPECT_EQ(gain.red, 1);
    EXPECT_EQ(gain.green, 1);
    EXPECT_EQ(gain.blue, 1);
}

// Starts from the standard test quorcore message and replaces the decoding curves with 256-entry
// straight lines: green i × 4 always, red i × 3 and blue i × 5 only when asked. The red and blue
// white-balance clips span 0.1 to 10 and the linear data offset is 16.
datasets_protobuf::QuorcoreDataset decodingDataset(bool withRedAndBlue)
{
    datasets_protobuf::QuorcoreDataset message = TestSupport::makeQuorcoreMessage();
    datasets_protobuf::LogCodingCurve& curve = *message.mutable_coding_curve();
    // Cleared first because protobuf's add_ appends, so the entries below become the only ones.
    curve.clear_red_decoding_curve();
    curve.clear_green_decoding_curve();
    curve.clear_blue_decoding_curve();
    for (int i = 0; i < 256; ++i) {
        curve.add_green_decoding_curve(i * 4.0);
        if (withRedAndBlue) {
            curve.add_red_decoding_curve(i * 3.0);
            curve.add_blue_decoding_curve(i * 5.0);
        }
    }
    curve.set_whitebalance_clip_min_red(0.1);
    curve.set_whitebalance_clip_max_red(10);
    curve.set_whitebalance_clip_min_blue(0.1);
    curve.set_whitebalance_clip_max_blue(10);
    curve.set_linear_data_offset(16);
    return message;
}

// Wraps the message in a dataset container and loads it; the ASSERT stops only this helper on
// failure, so callers carry on and fail on later checks.
void loadDataset(Quor3SDKImageCore& core, const datasets_protobuf::QuorcoreDataset& message)
{
    const std::vector<uint8_t> container = TestSupport::makeContainer(64, 16, message);
    ASSERT_EQ(core.loadImagingParameterData(container.data(), container.size()), 0);
}

// Node 50 answers 6 until a quorcore dataset is loaded; then it needs exactly 256 entries (257
// answers 3) and node 25 answers 4. Planar order puts red at 0, green at 256 and blue at 512.
TEST(Quor3SdkGetters, QuorcoreLogDecodingNeedsTheDatasetAndItsCurveLength)
{
    Quor3SdkTestCore core(5);
    std::vector<double> table(3 * 256);
    EXPECT_EQ(core.getRgbLut(50, 256, table.data(), LutOrderPlanar), 6);
    unsigned maximum = 0;
    EXPECT_EQ(core.getMaximumSignalValue(50, 10, maximum), 6);

    loadDataset(core, decodingDataset(true));
    EXPECT_EQ(core.getRgbLut(50, 257, table.data(), LutOrderPlanar), 3);
    EXPECT_EQ(core.getRgbLut(25, 256, table.data(), LutOrderPlanar), 4);
    ASSERT_EQ(core.getRgbLut(50, 256, table.data(), LutOrderPlanar), 0);
    // No override: both scales are 1 and the curves come back unchanged.
    for (const int i : {0, 100, 255}) {
        EXPECT_DOUBLE_EQ(table[i], i * 3.0) << i;
        EXPECT_DOUBLE_EQ(table[256 + i], i * 4.0) << i;
        EXPECT_DOUBLE_EQ(table[512 + i], i * 5.0) << i;
    }
    // Input 10 gives 40, green's entry 10 (10 × 4); inputs past the curve give its last entry, 255
    // × 4 = 1020.
    EXPECT_EQ(core.getMaximumSignalValue(50, 10, maximum), 0);
    EXPECT_EQ(maximum, 40U);
    EXPECT_EQ(core.getMaximumSignalValue(50, 100000, maximum), 0);
    EXPECT_EQ(maximum, 1020U) << "beyond the curve: its last entry";
}

// Without red and blue curves the green one stands in, scaled about the offset 16 by the ratio of
// the override gains at 5600 to the parameter gains at 3200. Example for entry 200: green is 800,
// so red is (800 - 16) × red ratio + 16.
TEST(Quor3SdkGetters, QuorcoreLogDecodingAppliesTheOverrideOnTopOfTheParameterBalance)
{
    Quor3SdkTestCore core(5);
    loadDataset(core, decodingDataset(false));
    ASSERT_EQ(core.setColorTemperature(5600), 0);
    double parameterRed = 0;
    double parameterBlue = 0;
    double red = 0;
    double blue = 0;
    // 3200 is the parameter temperature, which the override leaves in place.
    ASSERT_EQ(core.computeWhiteBalanceGains(&parameterRed, &parameterBlue, 3200, 0), 0);
    ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, 5600, 0), 0);
    std::vector<double> table(3 * 256);
    ASSERT_EQ(core.getRgbLut(50, 256, table.data(), LutOrderPlanar), 0);
    // An empty red curve repeats the green one, scaled about the linear data offset.
    EXPECT_NEAR(table[200], (800.0 - 16) * (red / parameterRed) + 16, 1e-9);
    EXPECT_NEAR(table[256 + 200], 800.0, 1e-9);
    EXPECT_NEAR(table[512 + 200], (800.0 - 16) * (blue / parameterBlue) + 16, 1e-9);
}

// Without colour LUTs, 3D LUT reads of nodes 10 and 41 answer 7, and do_get3dLut of node 204 and
// setLutIntensity raise signal 7 with the initialisation message.
TEST(Quor3SdkGetters, LookRequestsNeedTheColourLuts)
{
    Quor3SdkTestCore core(5);
    std::vector<double> cube(3 * 17 * 17 * 17);
    for (const unsigned node : {10U, 41U}) {
        EXPECT_EQ(core.get3dLut(node, 17, cube.data(), LutOrderInterleaved, ColorSpaceRec1886), 7) << node;
    }
    expectCicSignal([&] { core.do_get3dLut(204, ColorSpaceRec1886); }, 7,
                    "The use of this function is only allowed after initializing the mColorLuts via the "
                    "initializeQuorColorLuts method!");
    expectCicSignal([&] { core.setLutIntensity(0.5); }, 7,
                    "The use of this function is only allowed after initializing the mColorLuts via the "
                    "initializeQuorColorLuts method!");
}

// The Noise 4D LUT curves of the core's white balance and exposure index.
struct NoiseCurves {
    // Each channel is allocated at full size so the getters can write all 65536 entries.
    std::vector<double> y = std::vector<double>(kNoiseLutSize);
    std::vector<double> cb = std::vector<double>(kNoiseLutSize);
    std::vector<double> cr = std::vector<double>(kNoiseLutSize);
};

// Samples the core's Noise 4D LUT dataset at its effective temperature and tint, which follow
// overrides, and at parameter 1001's exposure index; 16 matches what the tests pass to the core.
NoiseCurves sampledNoise(Quor3SDKImageCore& core)
{
    NoiseCurves curves;
    double exposureIndex = 0;
    core.getParam(1001, exposureIndex);
    sampleNoise4dLutCurves(16, core.getDatasetHandler().getNoise4dLutDataset(), curves.y.data(), curves.cb.data(),
                           curves.cr.data(), core.getColorTemperature(), core.getTint(), exposureIndex);
    return curves;
}

// Node 28 with no ideal-noise sets equals the sampled curves exactly. The float form scales by
// 1/65535 and reports the range 0 to 1; the null chroma pointers request luma only.
TEST(Quor3SdkNoiseLuts, RenoiserTablesAreTheSampledCurvesWithoutTextureSets)
{
    Quor3SdkTestCore core(5);
    NoiseCurves tables;
    ASSERT_EQ(core.getYcbCrNoiseLutNode(28, 16, tables.y.data(), tables.cb.data(), tables.cr.data()), 0);
    const NoiseCurves expected = sampledNoise(core);
    EXPECT_EQ(tables.y, expected.y);
    EXPECT_EQ(tables.cb, expected.cb);
    EXPECT_EQ(tables.cr, expected.cr);

    std::vector<float> luma(kNoiseLutSize);
    float minimum = -1;
    float maximum = -1;
    ASSERT_EQ(core.getYcbCrNoiseLutFloat(28, kNoiseLutSize, luma.data(), nullptr, nullptr, minimum, maximum), 0);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 1);
    for (const size_t i : {size_t{0}, size_t{1000}, size_t{65535}}) {
        EXPECT_EQ(luma[i], static_cast<float>(expected.y[i] * (1.0 / 65535))) << i;
    }
}

// Node 31 is the sampled curves made monotonic and multiplied: 0.8 for Y and 1.6 for Cb and Cr at
// the defaults. Raising 10003 to 1.6 doubles Y (1.6 / 0.8 = 2) and leaves node 28 alone; 10003 at
// 0 gives 1e-7 times the curve instead of zero.
TEST(Quor3SdkNoiseLuts, SigmaTablesAreMonotonicAndScaledByTheMultipliers)
{
    Quor3SdkTestCore core(5);
    NoiseCurves expected = sampledNoise(core);
    makeCurveMonotonic(expected.y.data(), kNoiseLutSize);
    makeCurveMonotonic(expected.cb.data(), kNoiseLutSize);
    makeCurveMonotonic(expected.cr.data(), kNoiseLutSize);
    NoiseCurves sigma;
    ASSERT_EQ(core.getYcbCrNoiseLutNode(31, 16, sigma.y.data(), sigma.cb.data(), sigma.cr.data()), 0);
    for (const size_t i : {size_t{0}, size_t{30000}, size_t{65535}}) {
        EXPECT_EQ(sigma.y[i], 0.8 * expected.y[i]) << i;
        EXPECT_EQ(sigma.cb[i], 1.6 * expected.cb[i]) << i;
        EXPECT_EQ(sigma.cr[i], 1.6 * expected.cr[i]) << i;
    }

    NoiseCurves renoiserBefore;
    ASSERT_EQ(
        core.getYcbCrNoiseLutNode(28, 16, renoiserBefore.y.data(), renoiserBefore.cb.data(), renoiserBefore.cr.data()),
        0);
    ASSERT_EQ(core.setParam(10003, 1.6), 0);
    NoiseCurves doubled;
    ASSERT_EQ(core.getYcbCrNoiseLutNode(31, 16, doubled.y.data(), doubled.cb.data(), doubled.cr.data()), 0);
    // Steps of 4099 sample 16 entries, 0 to 61485, spread over the table.
    for (size_t i = 0; i < kNoiseLutSize; i += 4099) {
        EXPECT_DOUBLE_EQ(doubled.y[i], 2 * sigma.y[i]) << i;
    }
    NoiseCurves renoiserAfter;
    ASSERT_EQ(
        core.getYcbCrNoiseLutNode(28, 16, renoiserAfter.y.data(), renoiserAfter.cb.data(), renoiserAfter.cr.data()), 0);
    EXPECT_EQ(renoiserAfter.y, renoiserBefore.y);

    ASSERT_EQ(core.setParam(10003, 0), 0);
    NoiseCurves floor;
    ASSERT_EQ(core.getYcbCrNoiseLutNode(31, 16, floor.y.data(), floor.cb.data(), floor.cr.data()), 0);
    EXPECT_EQ(floor.y[30000], 1e-7 * expected.y[30000]);
}

// A renoiser set changes node 28 but leaves node 31 equal to that of a core without sets; a
// separate core keeps the reference free of the set.
TEST(Quor3SdkNoiseLuts, TextureSetsRefineTheirOwnNodeOnly)
{
    Quor3SdkTestCore plain(5);
    NoiseCurves plainSigma;
    ASSERT_EQ(plain.getYcbCrNoiseLutNode(31, 16, plainSigma.y.data(), plainSigma.cb.data(), plainSigma.cr.data()), 0);

    Quor3SdkTestCore core(5);
    const double sets[] = {1.0, 32768, 0.5};
    ASSERT_EQ(core.setIdealNoiseLutRenoiserParams(sets, 1), 0);
    NoiseCurves sigma;
    ASSERT_EQ(core.getYcbCrNoiseLutNode(31, 16, sigma.y.data(), sigma.cb.data(), sigma.cr.data()), 0);
    EXPECT_EQ(sigma.y, plainSigma.y) << "renoiser sets do not touch the sigma LUT";
    NoiseCurves renoiser;
    ASSERT_EQ(core.getYcbCrNoiseLutNode(28, 16, renoiser.y.data(), renoiser.cb.data(), renoiser.cr.data()), 0);
    EXPECT_NE(renoiser.y, sampledNoise(core).y);
}

// Sizes are checked before nodes: 12 answers 27 even for node 30, which with 16 answers 4 and logs
// "Unknown node". The float getter refuses 4096 entries with 27 before writing the range, whereas
// node 31 answers 4 only after writing 0 and 1.
TEST(Quor3SdkNoiseLuts, RequestsAreCheckedBeforeAnythingIsWritten)
{
    Quor3SdkTestCore core(5);
    NoiseCurves tables;
    for (const unsigned node : {28U, 31U, 30U}) {
        EXPECT_EQ(core.getYcbCrNoiseLutNode(node, 12, tables.y.data(), tables.cb.data(), tables.cr.data()), 27);
    }
    TestSupport::CapturedCicLog log;
    EXPECT_EQ(core.getYcbCrNoiseLutNode(30, 16, tables.y.data(), tables.cb.data(), tables.cr.data()), 4);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("Unknown node"), std::string::npos);

    std::vector<float> luma(kNoiseLutSize);
    float minimum = -1;
    float maximum = -1;
    EXPECT_EQ(core.getYcbCrNoiseLutFloat(28, 4096, luma.data(), nullptr, nullptr, minimum, maximum), 27);
    EXPECT_EQ(minimum, -1);
    EXPECT_EQ(maximum, -1);
    EXPECT_EQ(core.getYcbCrNoiseLutFloat(31, kNoiseLutSize, luma.data(), nullptr, nullptr, minimum, maximum), 4);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 1);
}

// Node 39's default bank is 16 phases of 9 taps, each a unit impulse at the centre tap 4, and node
// 40 gets the same bank object. After 8005 at 5 and 8006 at 8 the bank has 8 phases with the
// impulse at tap 2; node 38 answers 4.
TEST(Quor3SdkScaler, SecondStagePassesThroughWhileSizesAgree)
{
    Quor3SdkTestCore core(5);
    const FilterT<double>* bank = nullptr;
    ASSERT_EQ(core.getScalerNode(39, bank), 0);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->coefficients.size(), 16U);
    for (const auto& filter : bank->coefficients) {
        ASSERT_EQ(filter.size(), 9U);
        for (size_t tap = 0; tap < 9; ++tap) {
            EXPECT_EQ(filter[tap], tap == 4 ? 1.0 : 0.0);
        }
    }
    const FilterT<double>* vertical = nullptr;
    ASSERT_EQ(core.getScalerNode(40, vertical), 0);
    EXPECT_EQ(vertical, bank);

    // New taps and phases rebuild the pass-through bank.
    ASSERT_EQ(core.setParam(8005, 5), 0);
    ASSERT_EQ(core.setParam(8006, 8), 0);
    ASSERT_EQ(core.getScalerNode(39, bank), 0);
    ASSERT_EQ(bank->coefficients.size(), 8U);
    EXPECT_EQ(bank->coefficients[0], (std::vector<double>{0, 0, 1, 0, 0}));

    EXPECT_EQ(core.getScalerNode(38, bank), 4);
}

// A horizontal output size of 2 gives node 39 a scaling bank while node 40 keeps the unit taps.
// After the sensor id is set to unknown, node 39 answers 3 and node 40 still succeeds.
TEST(Quor3SdkScaler, SecondStageScalesWithTheBankOfTheSensor)
{
    Quor3SdkTestCore core(5);
    const FilterT<double>* unit = nullptr;
    ASSERT_EQ(core.getScalerNode(39, unit), 0);
    // Copied so the comparison below uses the taps as they were before the size change.
    const std::vector<std::vector<double>> unitTaps = unit->coefficients;
    ASSERT_EQ(core.setParam(8009, 2), 0);
    const FilterT<double>* scaling = nullptr;
    ASSERT_EQ(core.getScalerNode(39, scaling), 0);
    ASSERT_NE(scaling, nullptr);
    EXPECT_NE(scaling->coefficients, unitTaps);
    const FilterT<double>* vertical = nullptr;
    ASSERT_EQ(core.getScalerNode(40, vertical), 0);
    EXPECT_EQ(vertical->coefficients, unitTaps) << "the vertical sizes still agree";

    // The next bank is computed for the new sensor id; the calculators know no sensor 0.
    ASSERT_EQ(core.setSensorId(SensorIdUnknown), 0);
    EXPECT_EQ(core.sensorId(), SensorIdUnknown);
    EXPECT_EQ(core.getScalerNode(39, scaling), 3);
    EXPECT_EQ(core.getScalerNode(40, vertical), 0) << "the pass-through bank needs no sensor";
}

// Each listed call raises its signal code and message: 18 for uint16 LUT sampling and splitId, 7
// for calls this core does not offer, 4 for a parameter outside its registry.
// do_getDisplayCalibration returns null, and getLut into a uint16 buffer answers 18.
TEST(Quor3SdkRefusals, OperationsThisCoreDoesNotOffer)
{
    Quor3SdkTestCore core(5);
    PipelineMode mode(1, 0);
    unsigned id = 0;
    unsigned branch = 0;
    LutMode lutMode = 0;
    Int32Mat3x3 matrix{};
    Int32Vec3 offset{};
    const FilterT<int32_t>* intBank = nullptr;
    bool flag = false;
    const DisplayCalibration* calibration = nullptr;
    // Id 9999 is not in the registry, so handleParamChanged reports it unknown.
    PipelineParameter unknown(9999, 0, false, "unknown", 0, -1, 1);
    const struct {
        const char* operation;
        std::function<void()> call;
        int code;
        const char* message;
    } cases[] = {
        {"sampleLutToUInt16", [&] { core.sampleLutToUInt16(25, core.getTelu4(), 256, nullptr, 1); }, 18,
         "Quor3SDKImageCore does not support uint16_t type LUT's!"},
        {"handleModeChanged", [&] { core.handleModeChanged(mode); }, 7, "Illegal call"},
        {"splitId", [&] { core.splitId(id, branch); }, 18, "Quor3SDKImageCore does not support splitId!"},
        {"createModes", [&] { core.createModes(); }, 7, "Illegal call"},
        {"getMonitorDisplayColorSpace", [&] { core.getMonitorDisplayColorSpace(ColorSpaceRec1886, 0); }, 7,
         "Illegal call"},
        {"do_get3dLut of a node", [&] { core.do_get3dLut(10); }, 7, "Illegal 3D Lut call"},
        {"do_get3dLut with a LUT mode", [&] { core.do_get3dLut(10, lutMode); }, 7, "Illegal 3D Lut call"},
        {"do_getMatrix4VideoEncoder",
         [&] {
             core.do_getMatrix4VideoEncoder(26, matrix, 1, offset, 0, offset, 0, EncoderRange{}, EncoderSignal{},
                                            false);
         },
         7, "Illegal call"},
        {"do_setDisplayCalibration", [&] { core.do_setDisplayCalibration(nullptr, 0); }, 7, "Illegal call"},
        {"integer second stage", [&] { core.do_getScalerNode(39, intBank, 10, 5, flag); }, 7, "Illegal Scaler call"},
        {"do_getDefaultCalibration", [&] { core.do_getDefaultCalibration(0, &calibration); }, 7, "Illegal call"},
        {"change of a parameter the core does not have", [&] { core.handleParamChanged(unknown, 0); }, 4,
         "Unknown parameter"},
    };
    for (const auto& c : cases) {
        // Names the operation in any failure raised inside expectCicSignal.
        SCOPED_TRACE(c.operation);
        expectCicSignal(c.call, c.code, c.message);
    }
    EXPECT_EQ(core.do_getDisplayCalibration(0), nullptr);

    std::vector<uint16_t> table(256);
    EXPECT_EQ(core.getLut(25, 256, table.data(), 65535, false), 18) << "every uint16 LUT request";
}

// Quorcore dithering and reconstruction requests answer 6 until the dataset is loaded; afterwards
// they answer from it, the line offsets are {3}, and a ratio with no kernels, 5 to 1, answers 6
// again.
TEST(Quor3SdkRefusals, QuorcoreRequestsNeedTheDataset)
{
    Quor3SdkTestCore core(5);
    std::vector<uint16_t> offsets;
    std::vector<uint16_t> lookup;
    EXPECT_EQ(core.getQuorcoreDitheringLineOffsets(offsets, lookup), 6);
    QuorcoreKernelSets<float> kernels;
    EXPECT_EQ(core.getQuorcoreReconstructionKernels(2, 1, kernels), 6);

    loadDataset(core, TestSupport::makeQuorcoreMessage());
    ASSERT_EQ(core.getQuorcoreDitheringLineOffsets(offsets, lookup), 0);
    EXPECT_EQ(offsets, std::vector<uint16_t>{3});
    EXPECT_EQ(core.getQuorcoreReconstructionKernels(2, 1, kernels), 0);
    EXPECT_EQ(core.getQuorcoreReconstructionKernels(5, 1, kernels), 6) << "a ratio without kernels";
    QuorcoreHfPrediction<float> prediction;
    EXPECT_EQ(core.getQuorcoreReconstructionHfPrediction(2, 1, prediction), 0);
    std::vector<ColorPoint<int16_t>> noise;
    EXPECT_EQ(core.getQuorcoreInverseDitheringNoiseVector(4, 0.5, noise), 0);
    EXPECT_FALSE(noise.empty());
}

} // namespace
