/*
 * Tests the image core's output services through TestImageCore, whose node functions (lutFunction,
 * matrix, gainOffset) supply known values. Covered are 1D and RGB LUTs in double and 16-bit form,
 * 3D LUT cubes, integer matrices and gain/offset pairs, YCbCr offsets, per-node signal limits by
 * camera type, ND-filter configuration switching, calibration-matrix interpolation, white-balance
 * conversion both ways, and unit-calibration import and export. Each service checks size before
 * scale and returns an error code, logging the reason; CapturedCicLog is opened before the calls
 * so those lines can be checked. Integer results are compared with hand-rounded values of the
 * double results.
 */
#include "CameraImageCoreTestCore.h"
#include "CapturedCicLog.h"

#include "calibration/cicCalibrationRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::CapturedCicLog;
using TestSupport::TestImageCore;

TEST(CameraImageCoreServices, LutSizeAndScaleLimits)
{
    TestImageCore core;
    CapturedCicLog log;
    // Sized for the largest request, three channels of 65537 entries.
    std::vector<double> doubles(3 * 65537);
    std::vector<uint16_t> words(3 * 65537);
    // 255 and 65537 lie just outside the accepted sizes, 256 to 65536.
    for (const int size : {255, 65537}) {
        EXPECT_EQ(core.getLut(1, size, doubles.data()), ErrorCodeIllegalValue) << size;
        EXPECT_EQ(core.getLut(1, size, words.data(), 4095, false), ErrorCodeIllegalValue) << size;
        EXPECT_EQ(core.getRgbLut(5, size, doubles.data(), LutOrderInterleaved), ErrorCodeIllegalValue) << size;
        EXPECT_EQ(core.getRgbLut(5, size, words.data(), LutOrderPlanar, 4095, false), ErrorCodeIllegalValue) << size;
    }
    for (const int size : {256, 65536}) {
        EXPECT_EQ(core.getLut(1, size, doubles.data()), ErrorCodeSuccess) << size;
        EXPECT_NEAR(doubles[static_cast<size_t>(size) - 1], 1.0, 1e-12); // accumulated positions
        EXPECT_EQ(core.getLut(1, size, words.data(), 65535, false), ErrorCodeSuccess) << size;
        // A scale of 65535 maps the last entry, 1.0, to 65535.
        EXPECT_EQ(words[static_cast<size_t>(size) - 1], 65535);
        EXPECT_EQ(core.getRgbLut(5, size, doubles.data(), LutOrderInterleaved), ErrorCodeSuccess) << size;
        EXPECT_EQ(core.getRgbLut(5, size, words.data(), LutOrderPlanar, 65535, false), ErrorCodeSuccess) << size;
    }
    // A scale of 65536 does not fit in 16 bits, so it is refused with ErrorCodeValueOutOfRange.
    EXPECT_EQ(core.getLut(1, 256, words.data(), 65536, false), ErrorCodeValueOutOfRange);
    EXPECT_EQ(core.getRgbLut(5, 256, words.data(), LutOrderInterleaved, 65536, false), ErrorCodeValueOutOfRange);
    EXPECT_EQ(core.getLut(1, 255, words.data(), 65536, false), ErrorCodeIllegalValue); // size checked first
    EXPECT_EQ(log.lines().back().find("illegal size for LUT") != std::string::npos, true);

    // A node of another category, and a node without a function.
    EXPECT_EQ(core.getLut(5, 256, doubles.data()), ErrorCodeUnknownId);
    EXPECT_EQ(core.getRgbLut(1, 256, doubles.data(), LutOrderInterleaved), ErrorCodeUnknownId);
    EXPECT_EQ(core.getLut(2, 256, doubles.data()), ErrorCodeUnknownId);
}

TEST(CameraImageCoreServices, SixteenBitLutsClampAndRoundHalfUp)
{
    TestImageCore core;
    // A gain of 2 doubles the curve, so the upper half exceeds 1.0 and needs clamping in the
    // integer form.
    core.lutFunction.gain = 2.0;
    std::vector<uint16_t> words(256);
    ASSERT_EQ(core.getLut(1, 256, words.data(), 1000, false), ErrorCodeSuccess);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 8);    // 2/255 x 1000 = 7.84
    EXPECT_EQ(words[64], 502); // 128/255 x 1000 = 501.96
    // Entry 200 would be 2 × 200/255 × 1000 ≈ 1569, so it is clamped to the scale, 1000.
    EXPECT_EQ(words[200], 1000);
    std::vector<double> doubles(256);
    ASSERT_EQ(core.getLut(1, 256, doubles.data()), ErrorCodeSuccess);
    EXPECT_NEAR(doubles[255], 2.0, 1e-12); // the double form is not clamped

    std::vector<uint16_t> rgb(3 * 256);
    // Planar order puts red at 0–255, green at 256–511 and blue at 512–767. With scale 255, node 5
    // returns entry i as i.
    ASSERT_EQ(core.getRgbLut(5, 256, rgb.data(), LutOrderPlanar, 255, false), ErrorCodeSuccess);
    EXPECT_EQ(rgb[17], 17);
    EXPECT_EQ(rgb[256 + 17], 17);
    EXPECT_EQ(rgb[512 + 255], 255);
}

TEST(CameraImageCoreServices, InvalidArgumentIs27ThroughTheExecutorAnd999Inline)
{
    TestImageCore core;
    core.throwInvalidArgument = true;
    CapturedCicLog log;
    std::vector<double> doubles(256);
    // On the LUT path the exception comes back as ErrorCodeUnsupportedSizeOrType and nothing is
    // logged.
    EXPECT_EQ(core.getLut(1, 256, doubles.data()), ErrorCodeUnsupportedSizeOrType);
    EXPECT_TRUE(log.lines().empty());
    double matrix[9] = {};
    // getMatrix handles the same exception inline as ErrorCodeUnexpectedError and logs one line
    // with the exception text and the source file location.
    EXPECT_EQ(core.getMatrix(3, matrix), ErrorCodeUnexpectedError);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("unexpected error from standard library: bad matrix"), std::string::npos);
    EXPECT_NE(log.lines()[0].find("quor/cicCameraImageCore.cpp:"), std::string::npos);
}

TEST(CameraImageCoreServices, CubeMeshAndScaleLimits)
{
    TestImageCore core;
    CapturedCicLog log;
    // Sized for the largest cube, 65 × 65 × 65 entries of three channels.
    std::vector<double> doubles(3 * 65 * 65 * 65);
    std::vector<uint16_t> words(3 * 65 * 65 * 65);
    // Meshes 2 and 66 lie just outside the accepted 3 to 65. The mesh is checked before the
    // oversized scale 70000.
    for (const int mesh : {2, 66}) {
        EXPECT_EQ(core.get3dLut(10, mesh, doubles.data(), LutOrderInterleaved), ErrorCodeIllegalValue) << mesh;
        EXPECT_EQ(core.get3dLut(10, mesh, words.data(), LutOrderInterleaved, 70000), ErrorCodeIllegalValue) << mesh;
    }
    EXPECT_NE(log.lines().back().find("illegal size for 3DLUT"), std::string::npos);
    // With a valid mesh, the scale 70000 is refused as out of range.
    EXPECT_EQ(core.get3dLut(10, 3, words.data(), LutOrderInterleaved, 70000), ErrorCodeValueOutOfRange);
    for (const int mesh : {3, 65}) {
        EXPECT_EQ(core.get3dLut(10, mesh, doubles.data(), LutOrderInterleaved), ErrorCodeSuccess) << mesh;
        EXPECT_EQ(core.get3dLut(10, mesh, words.data(), LutOrderInterleaved, 65535), ErrorCodeSuccess) << mesh;
    }
    // Mesh 3, identity: blue runs fastest.
    ASSERT_EQ(core.get3dLut(10, 3, words.data(), LutOrderInterleaved, 100), ErrorCodeSuccess);
    EXPECT_EQ(words[3 * 1 + 2], 50);   // (0, 0, 0.5)
    EXPECT_EQ(words[3 * 9 + 0], 50);   // (0.5, 0, 0)
    EXPECT_EQ(words[3 * 18 + 0], 100); // (1, 0, 0)
    // Node 11 is not a 3D LUT node.
    EXPECT_EQ(core.get3dLut(11, 3, doubles.data(), LutOrderInterleaved), ErrorCodeUnknownId);
}

TEST(CameraImageCoreServices, IntegerMatrixRoundsHalvesAwayFromZero)
{
    TestImageCore core;
    // Scaled by 4096 the entries become 2048, -0.5, 4096, 1.5, -1.5, 0.25, -8192, 0 and 0.75.
    // Halves round away from zero (-0.5 to -1, 1.5 to 2, -1.5 to -2) and the rest round to nearest
    // (0.25 to 0, 0.75 to 1).
    core.matrix = {0.5, -0.5 / 4096, 1.0, 1.5 / 4096, -1.5 / 4096, 0.25 / 4096, -2.0, 0.0, 0.75 / 4096};
    Int32Mat3x3 matrix = {};
    ASSERT_EQ(core.getMatrix(3, matrix, 4096, false), ErrorCodeSuccess);
    EXPECT_EQ(matrix, (Int32Mat3x3{2048, -1, 4096, 2, -2, 0, -8192, 0, 1}));

    double values[9] = {};
    ASSERT_EQ(core.getMatrix(3, values), ErrorCodeSuccess);
    EXPECT_EQ(values[0], 0.5);

    CapturedCicLog log;
    // Filled with 7 to show that a failed call writes nothing.
    matrix.fill(7);
    EXPECT_EQ(core.getMatrix(99, matrix, 4096, false), ErrorCodeUnknownId);
    EXPECT_EQ(matrix, (Int32Mat3x3{7, 7, 7, 7, 7, 7, 7, 7, 7}));
}

TEST(CameraImageCoreServices, IntegerGainOffsetRecordsTheScalesUnlessAskedNotTo)
{
    TestImageCore core;
    // Gains 1.5, 1 and 2 × 4096 give 6144, 4096 and 8192. Offsets of ±0.5/256 × 256 = ±0.5 round
    // away from zero to ±1.
    core.gainOffset = {1.5, 1.0, 2.0, 0.5 / 256, -0.5 / 256, 0.0};
    int values[6] = {};
    // With true the scales are not recorded, so the node's gainScale stays 0; with false, below,
    // 4096 and 256 are stored on the node.
    ASSERT_EQ(core.getRgbGainOffset(2, values, 4096, 256, true), ErrorCodeSuccess);
    EXPECT_EQ(std::vector<int>(values, values + 6), (std::vector<int>{6144, 4096, 8192, 1, -1, 0}));
    const auto& node = dynamic_cast<const PipelineNodeGainOffset&>(*core.getNodes()[1]);
    EXPECT_EQ(node.gainScale, 0);
    ASSERT_EQ(core.getRgbGainOffset(2, values, 4096, 256, false), ErrorCodeSuccess);
    EXPECT_EQ(node.gainScale, 4096);
    EXPECT_EQ(node.offsetScale, 256);

    double doubles[6] = {};
    ASSERT_EQ(core.getRgbGainOffset(2, doubles), ErrorCodeSuccess);
    EXPECT_EQ(doubles[2], 2.0);
    CapturedCicLog log;
    // Node 3 is not a gain/offset node.
    EXPECT_EQ(core.getRgbGainOffset(3, doubles), ErrorCodeUnknownId);
}

TEST(CameraImageCoreServices, YcbcrOffsets)
{
    TestImageCore core;
    Int32Vec3 offset = {};
    // Offset ids 6004 and 6006 give the shown vectors. 6007 and 6002 are refused with
    // ErrorCodeUnsupportedSizeOrType and the not-implemented log line.
    ASSERT_EQ(core.getMatrixIntOffset(6004, offset), ErrorCodeSuccess);
    EXPECT_EQ(offset, (Int32Vec3{0, 4096, 4096}));
    ASSERT_EQ(core.getMatrixIntOffset(6006, offset), ErrorCodeSuccess);
    EXPECT_EQ(offset, (Int32Vec3{0, 0, 0}));
    CapturedCicLog log;
    EXPECT_EQ(core.getMatrixIntOffset(6007, offset), ErrorCodeUnsupportedSizeOrType);
    EXPECT_EQ(core.getMatrixIntOffset(6002, offset), ErrorCodeUnsupportedSizeOrType);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().back().find("Not implemented offset type for RGB YCbCr color transformation."),
              std::string::npos);
}

// One row of the signal-limit table; expectedOut is kUnchanged where the call must not write its
// output.
struct SignalCase {
    int cameraType;
    int nodeId;
    unsigned value;
    int expectedCode;
    unsigned expectedOut;
};

TEST(CameraImageCoreServices, SignalLimitTable)
{
    constexpr unsigned kUnchanged = 12345;
    // Some rows pass the input through (nodes 2 and 21), some clamp above a limit, some pull
    // inputs just below a boundary onto a fixed value while the boundary itself passes (type 11,
    // node 210: 4090 gives 4083, 4096 stays), and type 9 gives fixed limits whatever the input.
    // Camera type 12 and node 4 return 27 without writing the output.
    const SignalCase cases[] = {
        {10, 22, 300000, 0, 262143}, {10, 22, 261246, 0, 261246},   {11, 22, 64735, 0, 65535},
        {11, 22, 64734, 0, 64734},   {9, 22, 100, 0, 65535},        {12, 22, 100, 27, kUnchanged},
        {9, 3, 1000, 0, 65535},      {11, 3, 1000, 27, kUnchanged}, {10, 2, 777, 0, 777},
        {11, 21, 777, 0, 777},       {11, 210, 4090, 0, 4083},      {11, 210, 4096, 0, 4096},
        {10, 210, 6000, 0, 5116},    {9, 210, 6000, 0, 4095},       {10, 211, 4096, 0, 4087},
        {10, 211, 4097, 0, 4097},    {10, 211, 9000, 0, 5118},      {9, 211, 1, 0, 4095},
        {10, 205, 100, 0, 0},        {10, 205, 1024, 0, 1024},      {10, 205, 2048, 0, 1536},
        {10, 4, 5, 27, kUnchanged},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "camera " << c.cameraType << " node " << c.nodeId << " value " << c.value);
        CapturedCicLog log; // an unsupported camera type logs while it is constructed
        TestImageCore core(c.cameraType);
        // Preset so that a call that writes nothing is detectable.
        unsigned out = kUnchanged;
        EXPECT_EQ(core.getMaximumSignalValue(c.nodeId, c.value, out), c.expectedCode);
        EXPECT_EQ(out, c.expectedOut);
    }
}

TEST(CameraImageCoreServices, SignalLimitsOfTheQLutCodes)
{
    TestImageCore core;
    unsigned code = 0;
    unsigned linear = 0;
    // Node 202 maps code 11775 to (2047 << 20) - 1 and node 200 maps that value back to 11775;
    // node 201 matches 202, and node 206 passes 1024 through.
    ASSERT_EQ(core.getMaximumSignalValue(202, 11775, linear), ErrorCodeSuccess);
    EXPECT_EQ(linear, (2047u << 20) - 1);
    ASSERT_EQ(core.getMaximumSignalValue(200, linear, code), ErrorCodeSuccess);
    EXPECT_EQ(code, 11775u);
    ASSERT_EQ(core.getMaximumSignalValue(201, 11775, linear), ErrorCodeSuccess);
    EXPECT_EQ(linear, (2047u << 20) - 1);
    ASSERT_EQ(core.getMaximumSignalValue(206, 1024, linear), ErrorCodeSuccess);
    EXPECT_EQ(linear, 1024u);
}

TEST(CameraImageCoreServices, NdFilterSelectsOnlyANewConfiguration)
{
    TestImageCore core;
    EXPECT_EQ(core.configurationChangedCalls, 1); // configuration 0 while constructing
    // Filter 0 is the configuration already active, so no configuration-changed hook runs.
    EXPECT_EQ(core.setNDFilter(0), ErrorCodeSuccess);
    EXPECT_EQ(core.configurationChangedCalls, 1);
    // Filter 2 selects configuration 2 and runs the hook once.
    EXPECT_EQ(core.setNDFilter(2), ErrorCodeSuccess);
    EXPECT_EQ(core.configurationChangedCalls, 2);
    EXPECT_EQ(core.lastConfiguration, 2u);
    CapturedCicLog log;
    // Filter 9 has no configuration: ErrorCodeDataMissing, and the hook does not run.
    EXPECT_EQ(core.setNDFilter(9), ErrorCodeDataMissing);
    EXPECT_EQ(core.configurationChangedCalls, 2);
}

TEST(CameraImageCoreServices, CalibrationMatrixInterpolatesInReciprocalTemperature)
{
    TestImageCore core;
    const SystemCalibrationRecord& record = core.calibration().getSystemCalibration();
    ASSERT_GE(record.records, 3u);
    // Matrix and colour temperature of a system-calibration row, used to build the expected
    // results.
    const auto row = [&](size_t i) { return record.colorMatrices[i]; };
    const auto cct = [&](size_t i) { return static_cast<double>(record.whiteBalanceTable[i].cct); };
    double matrix[9] = {};

    // At an exact row temperature the row's matrix comes back unchanged.
    core.getCalibrationMatrix(matrix, cct(1)); // exactly at an entry
    EXPECT_EQ(std::vector<double>(matrix, matrix + 9), row(1));
    // Below the first row or above the last, the nearest end row is returned without
    // extrapolation.
    core.getCalibrationMatrix(matrix, cct(0) - 1.0);
    EXPECT_EQ(std::vector<double>(matrix, matrix + 9), row(0));
    core.getCalibrationMatrix(matrix, cct(record.records - 1) + 5000.0);
    EXPECT_EQ(std::vector<double>(matrix, matrix + 9), row(record.records - 1));

    // Halfway in 1/CCT between rows 1 and 2 is the mean of their matrices.
    const double halfway = 2.0 / (1.0 / cct(1) + 1.0 / cct(2));
    // Halfway is the harmonic mean: for rows at 2000 and 4000, 1/2000 = 0.0005 and 1/4000 =
    // 0.00025 average to 0.000375, which is 2666.7.
    core.getCalibrationMatrix(matrix, halfway);
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_NEAR(matrix[k], 0.5 * (row(1)[k] + row(2)[k]), 1e-12) << k;
    }

    // Node 26 of the test core serves it at the current colour temperature.
    ASSERT_EQ(core.setParam(2001, halfway), ErrorCodeSuccess);
    double served[9] = {};
    // Node 26 gives a bit-identical matrix for the temperature set in 2001.
    ASSERT_EQ(core.getMatrix(26, served), ErrorCodeSuccess);
    EXPECT_EQ(std::memcmp(served, matrix, sizeof(matrix)), 0);
}

TEST(CameraImageCoreServices, CalibrationMatrixWithoutSystemCalibrationSignals)
{
    CapturedCicLog log;
    TestImageCore core(12); // a camera type without calibration
    double matrix[9] = {};
    try {
        // Without a system calibration, the call throws a CicSignal with ErrorCodeDataMissing
        // rather than returning a code.
        core.getCalibrationMatrix(matrix, 5600.0);
        FAIL() << "no signal";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), ErrorCodeDataMissing);
    }
}

TEST(CameraImageCoreServices, TemperatureTintAndGainsAgree)
{
    TestImageCore core;
    const WhiteBalanceTable& table = core.calibration().getWhiteBalanceTable();
    ASSERT_GE(table.size(), 2u);
    // At every row of the active table the two sides map onto each other exactly.
    for (const WhiteBalanceRecord& row : table) {
        double red = 0.0;
        double blue = 0.0;
        ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, row.cct, 0.0), ErrorCodeSuccess);
        EXPECT_EQ(red, row.rGain) << row.cct;
        EXPECT_EQ(blue, row.bGain) << row.cct;
        double cct = 0.0;
        // Preset to 1.0 so that the test sees it overwritten with 0.
        double tint = 1.0;
        ASSERT_EQ(core.computeCctAndTint(&cct, &tint, true, red, blue), ErrorCodeSuccess);
        EXPECT_EQ(cct, row.cct);
        EXPECT_EQ(tint, 0.0);
    }
    // A tint moves the gains and comes back with its sign and, to the maths' accuracy, its size.
    const WhiteBalanceRecord& middle = table[table.size() / 2];
    for (const double tint : {12.0, -12.0}) {
        double red = 0.0;
        double blue = 0.0;
        ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, middle.cct, tint), ErrorCodeSuccess);
        EXPECT_NE(red, middle.rGain);
        double cct = 0.0;
        double recovered = 0.0;
        ASSERT_EQ(core.computeCctAndTint(&cct, &recovered, false, red, blue), ErrorCodeSuccess);
        // The tint must come back within 5 % of its size and the temperature within 1 % of the
        // row's value.
        EXPECT_NEAR(recovered, tint, 0.05 * std::fabs(tint)) << tint;
        EXPECT_NEAR(cct, middle.cct, 0.01 * middle.cct) << tint;
    }
}

TEST(CameraImageCoreServices, UnitCalibrationRoundTripAndFilterBlob)
{
    TestImageCore core;
    CapturedCicLog log;
    CameraUnitCalibrationRecord record;
    const char* notJson = "{ not json";
    // A malformed blob is refused with ErrorCodeDataMissing.
    EXPECT_EQ(core.getUcalRecordFromBlob(reinterpret_cast<const uint8_t*>(notJson), std::strlen(notJson), record),
              ErrorCodeDataMissing);

    uint8_t buffer[16384] = {};
    // size is in and out: it holds the buffer capacity on entry and the exported length on
    // success, so it is reset before each export.
    size_t size = sizeof(buffer);
    EXPECT_EQ(core.getUcalExport(buffer, size), ErrorCodeDataMissing); // nothing installed yet

    record = CameraUnitCalibrationRecord{};
    record.cameraSn = "A001";
    record.date = "2024-01-02";
    // One table per configuration, copied from the active table, so the record matches the
    // configuration count.
    for (int configuration = 0; configuration < core.getNumberOfConfigurations(); ++configuration) {
        record.whiteBalanceTables.push_back(core.calibration().getWhiteBalanceTable());
    }
    const int callsBefore = core.configurationChangedCalls;
    // Installing the record runs the configuration-changed hook once.
    ASSERT_EQ(core.setUcalRecord(record), ErrorCodeSuccess);
    EXPECT_EQ(core.configurationChangedCalls, callsBefore + 1);
    EXPECT_TRUE(core.calibration().hasUnitCalibration());

    size = sizeof(buffer);
    ASSERT_EQ(core.getUcalExport(buffer, size), ErrorCodeSuccess);
    CameraUnitCalibrationRecord parsed;
    // Parsing the export gives back the serial number and the table count.
    ASSERT_EQ(core.getUcalRecordFromBlob(buffer, size, parsed), ErrorCodeSuccess);
    EXPECT_EQ(parsed.cameraSn, "A001");
    EXPECT_EQ(parsed.whiteBalanceTables.size(), record.whiteBalanceTables.size());

    // A refused filter blob still marks the white balance changed and newer on the temperature side.
    const uint8_t garbage[8] = {};
    const int countBefore = core.getNodeChangeCount(2);
    // Eight zero bytes are refused, yet node 2 still gains one change and the temperature side
    // becomes newer.
    EXPECT_NE(core.setSlotInFilterUcal(garbage, sizeof(garbage)), ErrorCodeSuccess);
    EXPECT_EQ(core.getNodeChangeCount(2), countBefore + 1);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeTemperatureNewer);
    double gain = 0.0;
    // Reading the gain side brings the two white-balance sides back into agreement.
    core.getParam(2004, gain);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeInAgreement);
    EXPECT_NE(core.resetSlotInFilterUcal(), ErrorCodeSuccess); // camera type 10 keeps no filter blob
    // The failing reset also marks node 2 as changed.
    EXPECT_EQ(core.getNodeChangeCount(2), countBefore + 2);
}

} // namespace
