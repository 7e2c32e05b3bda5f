/*
 * Tests the 3x3 matrices and offset vectors the core reports for matrix nodes, both as doubles and
 * as fixed-point integers at a scale the caller chooses. Integer reads record the scales and
 * encoder settings in the node's PipelineNodeRgbMatrix fields unless noMark is passed, and
 * matrixNode reads those records back. The SDI encoder node is served only through
 * getMatrix4VideoEncoder, whose result is compared with a VideoEncoder set to the branch's colour
 * space. CDL and monitor matrices follow the MON A path's false colour setting, and both need
 * colour LUTs installed first.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "TolmLookTestCore.h"
#include "lutFunc3D/cicVideoEncoder.h"
#include "math/cicMatrix3x3.h"
#include "quor3Camera/cicQuor3FalseColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace camera_image_core {
namespace {

using TestSupport::CapturedCicLog;
using TestSupport::expectCicSignal;
using TestSupport::TolmLookTestCore;

// The dynamic_cast to a reference throws std::bad_cast if the node at that id is not an RGB matrix
// node, so a wrong node fails the test instead of being misread.
PipelineNodeRgbMatrix& matrixNode(TolmLookTestCore& core, unsigned id)
{
    return dynamic_cast<PipelineNodeRgbMatrix&>(*core.getNode(id, 0x31));
}

TEST(TolmMatrices, Bt709PairInvertsAndPlaybackScalesColumns)
{
    TolmLookTestCore core;
    double forward[9] = {};
    double inverse[9] = {};
    double playback[9] = {};
    // Node 26 is the forward matrix, 34 its inverse and 35 a playback variant of the inverse.
    ASSERT_EQ(core.getMatrix(26, forward), 0);
    ASSERT_EQ(core.getMatrix(34, inverse), 0);
    ASSERT_EQ(core.getMatrix(35, playback), 0);
    EXPECT_EQ(forward[0], 0.2126);
    EXPECT_EQ(forward[4], -0.38542789394266);
    EXPECT_EQ(forward[8], -0.04584709169418339);

    double product[9] = {};
    // The forward matrix times the inverse must give the identity within 1e-12.
    multiplyMatrix3x3(forward, inverse, product);
    for (int n = 0; n < 9; ++n) {
        EXPECT_NEAR(product[n], kIdentityMatrix3x3[n], 1e-12) << n;
    }
    // In row-major order n % 3 is the column, so playback equals the inverse with each column
    // scaled by its factor.
    const double factors[3] = {1.168664383561644, 1.142578125, 1.142578125};
    for (int n = 0; n < 9; ++n) {
        EXPECT_NEAR(playback[n], inverse[n] * factors[n % 3], 1e-15) << n;
    }
}

TEST(TolmMatrices, ComputesOffsetsOfEachMatrixNode)
{
    TolmLookTestCore core;
    struct Case {
        unsigned id;
        int result;
        Int32Vec3 input;
        Int32Vec3 output;
    };
    // Each case gives the expected return and both offset vectors for scales of 1023; the ids that
    // fail still come back with both vectors zeroed.
    const Case cases[] = {
        {26, 0, {0, 0, 0}, {0, 512, 512}},     {34, 0, {0, 512, 512}, {0, 0, 0}},
        {35, 0, {64, 512, 512}, {0, 0, 0}},    {0x1000009, 0, {0, 0, 0}, {0, 0, 0}},
        {0x10000024, 0, {0, 0, 0}, {0, 0, 0}}, {0x20000009, 0, {0, 0, 0}, {0, 0, 0}},
        {0x20000024, 4, {0, 0, 0}, {0, 0, 0}}, {0x400001A, 4, {0, 0, 0}, {0, 0, 0}},
        {0x20000025, 4, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Both vectors start at 7, so each case shows that the call overwrites them.
        Int32Vec3 input = {7, 7, 7};
        Int32Vec3 output = {7, 7, 7};
        EXPECT_EQ(core.computeMatrixOffsets(c.id, input, 1023, output, 1023), c.result) << std::hex << c.id;
        EXPECT_EQ(input, c.input) << std::hex << c.id;
        EXPECT_EQ(output, c.output) << std::hex << c.id;
    }
}

TEST(TolmMatrices, IntegerReadOutsRecordTheRequest)
{
    TolmLookTestCore core;
    Int32Mat3x3 matrix{};
    ASSERT_EQ(core.getMatrix(26, matrix, 16384, false), 0);
    EXPECT_EQ(matrix[0], 3483); // 0.2126 * 16384
    const PipelineNodeRgbMatrix& node = matrixNode(core, 26);
    EXPECT_EQ(node.used, 1);
    // scaleBits is log2 of the matrix scale: 2^14 = 16384.
    EXPECT_EQ(node.scaleBits, 14);
    EXPECT_EQ(node.matrixScale, 16384);

    Int32Vec3 input{};
    Int32Vec3 output{};
    // The integer matrix at scale 4096 must equal node 35's double matrix scaled and rounded, and
    // the two offset scales passed in are recorded on the node.
    ASSERT_EQ(core.getMatrixWithOffsets(35, matrix, 4096, input, 1023, output, 4095, false), 0);
    double playback[9] = {};
    ASSERT_EQ(core.getMatrix(35, playback), 0);
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(matrix[n], static_cast<int32_t>(std::round(playback[n] * 4096))) << n;
    }
    EXPECT_EQ(input, (Int32Vec3{64, 512, 512}));
    const PipelineNodeRgbMatrix& playbackNode = matrixNode(core, 35);
    EXPECT_EQ(playbackNode.used, 1);
    EXPECT_EQ(playbackNode.matrixScale, 4096);
    EXPECT_EQ(playbackNode.offsetScale, 1023);
    EXPECT_EQ(playbackNode.offset2Scale, 4095);

    // The dump reads with noMark and must leave the records alone.
    ASSERT_EQ(core.getMatrixWithOffsets(35, matrix, 8, input, 1, output, 1, true), 0);
    EXPECT_EQ(playbackNode.matrixScale, 4096);
    // The encoder node and an unknown id return 4 from getMatrixWithOffsets, noMark or not.
    EXPECT_EQ(core.getMatrixWithOffsets(0x400001A, matrix, 8, input, 1, output, 1, true), 4);
    EXPECT_EQ(core.getMatrixWithOffsets(0x12345, matrix, 8, input, 1, output, 1, true), 4);
}

TEST(TolmMatrices, SdiEncoderMatrixComesOnlyFromTheVideoEncoder)
{
    TolmLookTestCore core;
    double values[9] = {};
    // The double read refuses the encoder node with 4.
    EXPECT_EQ(core.getMatrix(0x400001A, values), 4);

    Int32Mat3x3 matrix{};
    Int32Vec3 input = {9, 9, 9};
    Int32Vec3 output{};
    // The reference encoder below is built with 10 and full range and set to Rec1886, the colour
    // space MON A starts with.
    ASSERT_EQ(core.getMatrix4VideoEncoder(0x400001A, matrix, 4096, input, 11, output, 12, EncoderRangeFull,
                                          EncoderSignalColorSpace, false),
              0);
    VideoEncoder encoder(10, EncoderRangeFull);
    ASSERT_EQ(encoder.setColorSpace(ColorSpaceRec1886), 0);
    int32_t expected[10] = {};
    int32_t expectedOffsets[3] = {};
    encoder.getFixedPointMatrix(expected, expectedOffsets, 4096, 4096);
    // The integer matrix and the output offsets must equal the encoder's fixed-point values at
    // scale 4096.
    EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), expected));
    EXPECT_TRUE(std::equal(output.begin(), output.end(), expectedOffsets));
    // These three weights sum to the scale: 871 + 2929 + 296 = 4096.
    EXPECT_EQ(matrix[0], 871); // the BT.709 luma weights at full range
    EXPECT_EQ(matrix[1], 2929);
    EXPECT_EQ(matrix[2], 296);
    // The input offsets, primed with 9, come back as zero.
    EXPECT_EQ(input, (Int32Vec3{0, 0, 0}));

    const PipelineNodeRgbMatrix& node = matrixNode(core, 0x400001A);
    EXPECT_EQ(node.used, 1);
    EXPECT_EQ(node.matrixScale, 4096);
    // Besides the scale, the node records that it carries an encoder matrix, together with its
    // range, its signal and both offset scales.
    EXPECT_EQ(node.encoderMatrix, 1);
    EXPECT_EQ(node.encoderRange, EncoderRangeFull);
    EXPECT_EQ(node.encoderSignal, EncoderSignalColorSpace);
    EXPECT_EQ(node.encoderOffsetScale, 11);
    EXPECT_EQ(node.encoderOffset2Scale, 12);
}

TEST(TolmMatrices, EncoderFailuresAndUnknownRequests)
{
    TolmLookTestCore core;
    Int32Mat3x3 matrix{};
    Int32Vec3 input{};
    Int32Vec3 output{};
    // A colour space without an encoder matrix: the encoder's refusal is reported as unexpected.
    core.path(MonitorBranchMonA).colorSpace = core.getColorSpace(ColorSpaceP3DciGamma26);
    {
        CapturedCicLog log;
        EXPECT_EQ(core.getMatrix4VideoEncoder(0x400001A, matrix, 4096, input, 0, output, 10, EncoderRangeLegal,
                                              EncoderSignalColorSpace, false),
                  999);
        EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                                [](const std::string& line) { return line.find("unknown error") != line.npos; }));
    }
    // The failed encoder request leaves the node unmarked.
    EXPECT_EQ(matrixNode(core, 0x400001A).used, 0);
    // Without the look the encoder falls back to BT.709.
    core.path(MonitorBranchMonA).lookMode = LookModeBypassed;
    EXPECT_EQ(core.getMatrix4VideoEncoder(0x400001A, matrix, 4096, input, 0, output, 10, EncoderRangeFull,
                                          EncoderSignalColorSpace, true),
              0);
    EXPECT_EQ(matrix[0], 871);

    // Signal value 3 is refused with 4.
    EXPECT_EQ(core.getMatrix4VideoEncoder(0x400001A, matrix, 4096, input, 0, output, 10, EncoderRangeFull,
                                          static_cast<EncoderSignal>(3), true),
              4);
    // Code 0x24 of MON A is not served as an encoder matrix and answers 4.
    EXPECT_EQ(core.getMatrix4VideoEncoder(0x4000024, matrix, 4096, input, 0, output, 10, EncoderRangeFull,
                                          EncoderSignalColorSpace, true),
              4);
    EXPECT_EQ(core.getMatrix4VideoEncoder(26, matrix, 4096, input, 0, output, 10, EncoderRangeFull,
                                          EncoderSignalColorSpace, true),
              3); // the main path has no monitor path
}

TEST(TolmMatrices, CdlAndMonitorMatricesFollowThePath)
{
    TolmLookTestCore core;
    double matrix[9] = {};
    // Before colour LUTs are installed the matrix read is refused with code 7.
    expectCicSignal([&] { core.do_getMatrix(0x4000009, matrix); }, 7,
                    "The use of this method is only allowed after initializing the mColorLuts via the "
                    "initializeQuorColorLuts method!");

    TestSupport::MarkerColorLuts& luts = core.installColorLuts(1);
    luts.setSaturation(0.5);
    // The CDL matrix, code 9, must be the installed LUTs' saturation matrix.
    ASSERT_EQ(core.getMatrix(0x4000009, matrix), 0);
    EXPECT_TRUE(std::equal(matrix, matrix + 9, luts.getSaturationMatrix()));
    // Without false colour the monitor matrix, code 0x24, is the identity.
    ASSERT_EQ(core.getMatrix(0x4000024, matrix), 0);
    EXPECT_TRUE(std::equal(matrix, matrix + 9, kIdentityMatrix3x3));

    core.path(MonitorBranchMonA).falseColor = 1;
    double lumaRows[9] = {};
    // With false colour the roles swap: code 0x24 carries the rows from fillRepeatedRgbRows and
    // code 9 becomes the identity.
    Quor3FalseColor::fillRepeatedRgbRows(lumaRows);
    ASSERT_EQ(core.getMatrix(0x4000024, matrix), 0);
    EXPECT_TRUE(std::equal(matrix, matrix + 9, lumaRows));
    ASSERT_EQ(core.getMatrix(0x4000009, matrix), 0);
    EXPECT_TRUE(std::equal(matrix, matrix + 9, kIdentityMatrix3x3));
}

} // namespace
} // namespace camera_image_core
