/*
 * Checks, through Quor3TestCore, how display calibration blobs are decoded or refused, how
 * imaging-parameter containers are loaded and which node change marks each dataset kind leaves,
 * and what the renoise patch and unity kernel tables contain. Each test builds its own core, so
 * marks and stored calibration from one test never reach another. Where a failure is expected, a
 * CapturedCicLog is created before the failing call so the logged line can be matched by
 * substring.
 */
#include "CapturedCicLog.h"
#include "DatasetTestContainers.h"
#include "DisplayCalibrationBlobs.h"
#include "Quor3TestCore.h"

#include "datasets/cicEmbeddedDatasets.h"
#include "encoding/cicCrc32.h"
#include "quor3/cicRenoisePatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::CalibrationBlobFields;
using TestSupport::CapturedCicLog;
using TestSupport::makeCalibrationBlob;
using TestSupport::Quor3TestCore;

TEST(Quor3DisplayCalibration, BlobIsDecodedIntoALevelRecord)
{
    Quor3TestCore core;
    // makeCalibrationBlob with no overrides yields a blob the core accepts; the expected field
    // values below are the ones that helper writes.
    const std::vector<uint8_t> blob = makeCalibrationBlob({});
    // The third argument is the monitor id, which the test core keeps as lastMonitorId.
    ASSERT_EQ(core.setDisplayCalibration(blob.data(), blob.size(), 3), ErrorCodeSuccess);
    ASSERT_NE(core.calibration, nullptr);
    const DisplayCalibrationV3& record = *core.calibration;
    EXPECT_EQ(core.lastMonitorId, 3);
    EXPECT_EQ(record.dataType, DisplayCalibrationTypeV3);
    EXPECT_EQ(record.version, 10);
    EXPECT_EQ(record.displayId, 0x1234);
    EXPECT_EQ(record.pointCount, 21);
    EXPECT_EQ(record.inputMaximum, 4095);
    EXPECT_EQ(record.outputMaximum, 255);
    // Level 2 is spot-checked across its matrix, input curves and output curves, so a wrong offset
    // in any array of the level layout shows; level 3's luminance then confirms that levels follow
    // one another.
    const DisplayCalibrationLevel& level = record.levels[2];
    EXPECT_EQ(level.luminance, 300);
    EXPECT_EQ(level.matrix[0], 2.0);
    EXPECT_EQ(level.matrix[5], 2.625);
    EXPECT_EQ(level.redInput[20], 4002);
    EXPECT_EQ(level.greenInput[20], 4003);
    EXPECT_EQ(level.blueInput[1], 204);
    EXPECT_EQ(level.redOutput[20], 240);
    EXPECT_EQ(level.greenOutput[7], 85);
    EXPECT_EQ(level.blueOutput[20], 242);
    EXPECT_EQ(record.levels[3].luminance, 400);
}

TEST(Quor3DisplayCalibration, BlobRulesApplyInOrder)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        int code;
        const char* message;
    };
    // One extra byte makes the buffer 928 long, so it breaks the buffer-length rule.
    std::vector<uint8_t> longBlob = makeCalibrationBlob({});
    longBlob.push_back(0);
    // A wrong CRC wins over an unknown version.
    std::vector<uint8_t> badCrc = makeCalibrationBlob({.version = 11});
    // Flipping byte 923 breaks the CRC of a blob whose version is also unknown.
    badCrc[923] ^= 0xFF;
    const Case cases[] = {
        {"928 bytes", longBlob, ErrorCodeIllegalValue, "Illegal size of buffer!"},
        {"wrong CRC", badCrc, ErrorCodeCrcMismatch, "The CRC value does not match!"},
        {"size field 926", makeCalibrationBlob({.sizeField = 926}), ErrorCodeIllegalValue, "Illegal size of buffer!"},
        {"version 11", makeCalibrationBlob({.version = 11}), ErrorCodeUnknownVersion,
         "Unknown display calibration version!"},
        {"three levels", makeCalibrationBlob({.levelCount = 3}), ErrorCodeIllegalValue,
         "Illegal number of luminance levels"},
    };
    // Every case gets a fresh core and log, so exactly one logged line belongs to the refused
    // blob.
    for (const Case& c : cases) {
        Quor3TestCore core;
        CapturedCicLog log;
        testing::internal::CaptureStdout();
        EXPECT_EQ(core.setDisplayCalibration(c.blob.data(), c.blob.size(), 0), c.code) << c.name;
        const std::string printed = testing::internal::GetCapturedStdout();
        // The stdout line follows the real buffer length, not the size field: it is expected only
        // when c.blob.size() differs from 927, while every case still logs exactly one line.
        EXPECT_EQ(printed, c.blob.size() == 927 ? "" : "Illegal size of buffer in setDisplayCalibration\n") << c.name;
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_NE(log.lines()[0].find(c.message), std::string::npos) << c.name << ": " << log.lines()[0];
        // A refused blob never reaches the derived core.
        EXPECT_EQ(core.calibrationsSet, 0) << c.name;
    }
    // Version 0 passes the version rule, and a null pointer is refused even at the accepted
    // length.
    Quor3TestCore core;
    const std::vector<uint8_t> versionZero = makeCalibrationBlob({.version = 0});
    EXPECT_EQ(core.setDisplayCalibration(versionZero.data(), versionZero.size(), 0), ErrorCodeSuccess);
    EXPECT_EQ(core.setDisplayCalibration(nullptr, 927, 0), ErrorCodeIllegalValue);
}

TEST(Quor3DisplayCalibration, RecordFormAndReadBack)
{
    Quor3TestCore core;
    // Zero-initialised levels are enough because only the display id 9 and the round trip are
    // checked.
    const DisplayCalibrationLevel levels[4] = {};
    const DisplayCalibrationV3 record(9, levels);
    ASSERT_EQ(core.setDisplayCalibration(&record, 1), ErrorCodeSuccess);
    // The getter returns the address of the record the core stores, so pointer equality holds.
    EXPECT_EQ(core.getDisplayCalibration(1), core.calibration.get());
    EXPECT_EQ(core.calibration->displayId, 9);

    CapturedCicLog log;
    // getCalibrationFailure selects one of two failure paths in the test core; both return nullptr
    // and each logs one line, the second reporting a standard-library error.
    core.getCalibrationFailure = 1;
    EXPECT_EQ(core.getDisplayCalibration(1), nullptr);
    core.getCalibrationFailure = 2;
    EXPECT_EQ(core.getDisplayCalibration(1), nullptr);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_NE(log.lines()[0].find("no calibration for this monitor"), std::string::npos);
    EXPECT_NE(log.lines()[1].find("unexpected error from standard library: calibration store broken"),
              std::string::npos);
}

TEST(Quor3ImagingData, DatasetsMarkTheNodesThatDependOnThem)
{
    // This lists every node that any dataset can mark; each case checks all of them, so a dataset
    // that marks too many nodes also fails.
    const std::vector<unsigned> allNodes = {20, 21, 27, 28, 30, 31, 32, 33, 45, 46, 47, 48, 49, 50, 51};
    struct Case {
        const char* name;
        std::vector<uint8_t> container;
        std::set<unsigned> marked;
    };
    const Case cases[] = {
        {"Sarn", TestSupport::bytesOf(embeddedSarnDataset0()), {20, 21}},
        {"Noise 4D LUT", TestSupport::bytesOf(embeddedNoise4dLutDataset()), {27, 28, 30, 31}},
        {"filterbanks", TestSupport::bytesOf(embeddedFilterbanksDataset()), {32, 33}},
        {"QUORCORE",
         TestSupport::makeContainer(64, 16, TestSupport::makeQuorcoreMessage()),
         {45, 46, 47, 48, 49, 50, 51}},
    };
    for (const Case& c : cases) {
        Quor3TestCore core;
        // A fresh core per case keeps the marks of one dataset out of the next.
        ASSERT_EQ(core.loadImagingParameterData(c.container.data(), c.container.size()), ErrorCodeSuccess) << c.name;
        for (const unsigned node : allNodes) {
            // set::count gives 1 for a marked node and 0 otherwise, so one load must mark each
            // listed node exactly once and leave the rest at 0.
            EXPECT_EQ(core.changeCount(node), c.marked.count(node)) << c.name << " node " << node;
        }
    }
}

TEST(Quor3ImagingData, QuorcoreDatasetReachesTheQuorcoreHandler)
{
    Quor3TestCore core;
    QuorcoreProfileBasicInfo profiles[QuorcoreHandler::kMaxProfiles];
    uint8_t count = 0;
    // Before any QUORCORE dataset is loaded, the handler refuses the profile list by throwing
    // CicSignal.
    EXPECT_THROW(core.getQuorcoreHandler().getProfileList(profiles, count), CicSignal);
    const std::vector<uint8_t> container = TestSupport::makeContainer(64, 16, TestSupport::makeQuorcoreMessage());
    ASSERT_EQ(core.loadImagingParameterData(container.data(), container.size()), ErrorCodeSuccess);
    ASSERT_NO_THROW(core.getQuorcoreHandler().getProfileList(profiles, count));
    // The container built from makeQuorcoreMessage yields exactly one profile.
    EXPECT_EQ(count, 1);
}

TEST(Quor3ImagingData, SameDatasetTwiceMarksTwiceAndFailuresMarkNothing)
{
    Quor3TestCore core;
    const std::vector<uint8_t> sarn = TestSupport::bytesOf(embeddedSarnDataset0());
    ASSERT_EQ(core.loadImagingParameterData(sarn.data(), sarn.size()), ErrorCodeSuccess);
    ASSERT_EQ(core.loadImagingParameterData(sarn.data(), sarn.size()), ErrorCodeSuccess);
    // Loading identical data again is not deduplicated: each successful load adds one mark.
    EXPECT_EQ(core.changeCount(20), 2);
    EXPECT_EQ(core.changeCount(21), 2);

    CapturedCicLog log;
    std::vector<uint8_t> broken = sarn;
    // Corrupting the first byte makes the container unreadable; the test only requires that some
    // error code comes back.
    broken[0] = 'X';
    EXPECT_NE(core.loadImagingParameterData(broken.data(), broken.size()), ErrorCodeSuccess);
    // A kind the handler does not take (filterbanks of subtype 17).
    const std::vector<uint8_t> unknownKind = TestSupport::makeContainer(32, 17, std::string("x"));
    EXPECT_EQ(core.loadImagingParameterData(unknownKind.data(), unknownKind.size()),
              ErrorCodeUnsupportedDatasetContent);
    // Neither failed load added a mark: node 20 stays at 2 and filterbank node 32 stays at 0.
    EXPECT_EQ(core.changeCount(20), 2);
    EXPECT_EQ(core.changeCount(32), 0);
}

TEST(Quor3FixedTables, RenoisePatchOfNode29)
{
    Quor3TestCore core;
    // Both buffers start at -1, so any entry left unwritten would differ from the reference
    // tables.
    std::vector<float> floats(1024, -1.0F);
    std::vector<int32_t> ints(1024, -1);
    int count = 0;
    ASSERT_EQ(core.getRenoisePatch(29, floats.data(), count), ErrorCodeSuccess);
    EXPECT_EQ(count, 1024);
    count = 0;
    ASSERT_EQ(core.getRenoisePatch(29, ints.data(), count), ErrorCodeSuccess);
    EXPECT_EQ(count, 1024);
    // The first twelve integers pin the table content itself, not only its agreement with
    // renoisePatchInt.
    const int32_t start[12] = {440, 56, 40, 94, 63, 251, 88, 485, 184, 59, 76, 171};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), ints.begin()));
    EXPECT_TRUE(std::equal(ints.begin(), ints.end(), renoisePatchInt().begin()));
    EXPECT_TRUE(std::equal(floats.begin(), floats.end(), renoisePatchFloat().begin()));

    // count is preset to 5 to show that a refused node id leaves it untouched.
    count = 5;
    EXPECT_EQ(core.getRenoisePatch(28, floats.data(), count), ErrorCodeUnknownId);
    EXPECT_EQ(core.getRenoisePatch(28, ints.data(), count), ErrorCodeUnknownId);
    EXPECT_EQ(count, 5);
}

TEST(Quor3FixedTables, UnityKernel)
{
    Quor3TestCore core;
    std::vector<int> kernel = {9, 9, 9, 9, 9, 9, 9};
    // The single non-zero tap sits at index (nTaps - 1) / 2 and equals 1 << bits. For example, 4
    // taps at 10 bits give index 1 holding 1024, 5 taps at 8 bits give index 2 holding 256, and 1
    // tap at 12 bits gives index 0 holding 4096. The vector is resized on every call, starting
    // from 7 entries.
    ASSERT_EQ(core.getUnityKernel(kernel, 4, 10), ErrorCodeSuccess);
    EXPECT_EQ(kernel, (std::vector<int>{0, 1024, 0, 0}));
    ASSERT_EQ(core.getUnityKernel(kernel, 5, 8), ErrorCodeSuccess);
    EXPECT_EQ(kernel, (std::vector<int>{0, 0, 256, 0, 0}));
    ASSERT_EQ(core.getUnityKernel(kernel, 1, 12), ErrorCodeSuccess);
    EXPECT_EQ(kernel, (std::vector<int>{4096}));

    CapturedCicLog log;
    // Zero taps are refused with one log line, and the kernel keeps its previous contents.
    EXPECT_EQ(core.getUnityKernel(kernel, 0, 12), ErrorCodeIllegalValue);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("nTaps shall be at least 1"), std::string::npos);
    EXPECT_EQ(kernel, (std::vector<int>{4096}));
}

} // namespace
