/*
 * Tests how a type-11 calibration database takes an ND filter correction dataset. Each row of the
 * dataset gives a CCT plus factors for red gain, blue gain and slope. These factors scale white
 * balance table 0, row by row, into table 1. A dataset is matched against the installed unit
 * calibration. When either side is refused, the tables, the export text and the stored dataset
 * stay as they were. Failures are checked as CicSignal codes and messages, and the export text
 * shows what is stored.
 */
#include "CapturedCicLog.h"
#include "DatasetTestContainers.h"
#include "ExpectCicSignal.h"
#include "NdFilterTestDatasets.h"
#include "calibration/cicCameraCalibrationDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::expectCicSignal;
using TestSupport::makeNdFilterCorrection;

std::string exportedUnitCalibration(const CameraCalibrationDatabase& database)
{
    // The helper passes size as the buffer capacity and reads it back as the length of the text;
    // 8192 bytes is the room given.
    std::vector<uint8_t> buffer(8192);
    size_t size = buffer.size();
    database.exportUnitCalibration(buffer.data(), size);
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

class NdFilterCorrection : public testing::Test {
protected:
    NdFilterCorrection()
    {
        m_database.loadSystemCalibration(11, true);
        m_database.setUnitCalibration(TestSupport::ndFilterTestUnitCalibration());
        m_database.selectConfiguration(0);
    }

    // Selecting the configuration is a side effect, so later reads see whichever configuration was
    // selected last.
    const WhiteBalanceTable& table(int configuration)
    {
        m_database.selectConfiguration(configuration);
        return m_database.getWhiteBalanceTable();
    }

    CameraCalibrationDatabase m_database{11};
};

TEST_F(NdFilterCorrection, ScalesTheGainsOfTableOne)
{
    // The row values are CCT, red factor, blue factor and slope factor. 2000.000001 is accepted
    // against the 2000 row while 2000.0001 is refused in a later test, so the CCT tolerance lies
    // between the two.
    const std::vector<uint8_t> dataset = makeNdFilterCorrection({2000.000001, 1.1, 0.9, 1.0, 5600, 1.0, 1.0, 0.5}, 2);
    m_database.setFilterCalibrationBlob(dataset.data(), dataset.size());
    const WhiteBalanceTable corrected = table(1);
    // Table 0 row 0 holds rGain 0.5, bGain 3.0 and slope 2.0, so the factors give 0.55, 2.7 and
    // 2.0. Row 1's slope of 1.0 times 0.5 gives 0.5.
    EXPECT_EQ(corrected[0].rGain, 1.1 * 0.5);
    EXPECT_EQ(corrected[0].bGain, 0.9 * 3.0);
    EXPECT_EQ(corrected[0].slope, 2.0);
    EXPECT_EQ(corrected[1].slope, 0.5);
    // Table 0 keeps its unscaled gain.
    EXPECT_EQ(table(0)[0].rGain, 0.5);
    // Withdrawing the dataset makes table 1 a plain copy of table 0 again.
    m_database.resetFilterCalibrationBlob();
    EXPECT_EQ(table(1)[0].rGain, 0.5);
    EXPECT_EQ(table(1)[1].slope, 1.0);
}

TEST_F(NdFilterCorrection, RefusesBadDatasets)
{
    std::vector<uint8_t> noCrcFlag = makeNdFilterCorrection({2000, 1, 1, 1, 5600, 1, 1, 1}, 2);
    // Clearing the flags word at byte 20 removes the CRC flag, so the dataset is refused as having
    // no valid checksum.
    noCrcFlag[20] = 0; // flags word
    const struct {
        const char* name;
        std::vector<uint8_t> dataset;
        int code;
        const char* message;
    } cases[] = {
        {"wrong kind", TestSupport::makeContainer(48, 17, std::string(40, '\0')), 3, "Data is not a valid"},
        {"CRC flag clear", noCrcFlag, 3, "Invalid CRC32 checksum"},
        {"CCT beyond the tolerance", makeNdFilterCorrection({2000.0001, 1, 1, 1, 5600, 1, 1, 1}, 2), 3,
         "Incompatible CCT entry"},
        {"row count", makeNdFilterCorrection({2000, 1, 1, 1}, 1), 3,
         "Filter correction table size doesn't match loaded unit calibration"},
        {"too few values", makeNdFilterCorrection({2000, 1, 1, 1, 5600, 1, 1}, 2), 3,
         "Filter correction table holds too few values"},
        {"no table", TestSupport::makeContainer(48, 16, std::string("\x7a\x1e") + std::string(30, 'x')), 3,
         "Missing filter correction data"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each bad dataset must raise code 3 with the given message.
        expectCicSignal([&] { m_database.setFilterCalibrationBlob(testCase.dataset.data(), testCase.dataset.size()); },
                        testCase.code, testCase.message);
    }
}

TEST_F(NdFilterCorrection, RefusesValuesThatAreNotFinite)
{
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::vector<double> values;
        const char* message;
    } cases[] = {
        {"NaN temperature", {nan, 1, 1, 1, 5600, 1, 1, 1}, "Incompatible CCT entry"},
        {"NaN red factor", {2000, nan, 1, 1, 5600, 1, 1, 1}, "Filter correction factor is not finite"},
        {"infinite slope factor", {2000, 1, 1, 1, 5600, 1, 1, INFINITY}, "Filter correction factor is not finite"},
        {"blue gain beyond double", {2000, 1, 1e308, 1, 5600, 1, 1, 1}, "Filter correction factor is not finite"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<uint8_t> dataset = makeNdFilterCorrection(testCase.values, 2);
        expectCicSignal([&] { m_database.setFilterCalibrationBlob(dataset.data(), dataset.size()); }, 3,
                        testCase.message);
    }
}

// A refused dataset leaves table 1 as it was, row for row, and is not stored: a later unit
// calibration of one table is installed with the dataset accepted before.
TEST_F(NdFilterCorrection, RefusedDatasetChangesNothing)
{
    const std::vector<uint8_t> good = makeNdFilterCorrection({2000, 2, 2, 2, 5600, 2, 2, 2}, 2);
    m_database.setFilterCalibrationBlob(good.data(), good.size());
    const WhiteBalanceTable before = table(1);
    // The first dataset, with factors of 2, is accepted. In the second, row 2 has CCT 5601, which
    // does not match 5600, so it is refused.
    const std::vector<uint8_t> secondRowBad = makeNdFilterCorrection({2000, 3, 3, 3, 5601, 3, 3, 3}, 2);
    expectCicSignal([&] { m_database.setFilterCalibrationBlob(secondRowBad.data(), secondRowBad.size()); }, 3,
                    "Incompatible CCT entry");
    const WhiteBalanceTable after = table(1);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].rGain, before[i].rGain) << i;
        EXPECT_EQ(after[i].bGain, before[i].bGain) << i;
        EXPECT_EQ(after[i].slope, before[i].slope) << i;
    }

    CameraUnitCalibrationRecord record;
    // A record with one table: table 1 row 1 becomes 4.0 times the first dataset's factor of 2,
    // not times the refused dataset's 3.
    record.whiteBalanceTables = {{{2000, 1.0, 1.0, 1.0}, {5600, 4.0, 4.0, 4.0}}};
    m_database.setUnitCalibration(record);
    EXPECT_EQ(table(1)[1].rGain, 8.0) << "the dataset accepted first applies";
}

// A unit calibration that the stored dataset cannot correct is refused and changes nothing: the
// tables, the strings and the dataset stay; withdrawing the dataset lets that calibration in. A
// record without tables is refused the same way.
TEST_F(NdFilterCorrection, RefusedUnitCalibrationChangesNothing)
{
    const std::vector<uint8_t> dataset = makeNdFilterCorrection({2000, 2, 2, 2, 5600, 2, 2, 2}, 2);
    m_database.setFilterCalibrationBlob(dataset.data(), dataset.size());
    // The export text from before the attempts, compared after each refusal to show that nothing
    // changed.
    const std::string before = exportedUnitCalibration(m_database);
    CameraUnitCalibrationRecord otherTemperatures;
    otherTemperatures.cameraSn = "other";
    otherTemperatures.whiteBalanceTables = {{{3200, 1.0, 1.0, 1.0}, {5600, 1.0, 1.0, 1.0}}};
    CameraUnitCalibrationRecord noTable;
    noTable.cameraSn = "other";
    const struct {
        const char* name;
        const CameraUnitCalibrationRecord& record;
        int code;
        const char* message;
    } cases[] = {
        {"CCT the dataset does not have", otherTemperatures, 3, "Incompatible CCT entry"},
        {"no table", noTable, 7, "No unit calibration data has been loaded before"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectCicSignal([&] { m_database.setUnitCalibration(testCase.record); }, testCase.code, testCase.message);
        // Still two configurations, and the export text is the same byte for byte.
        EXPECT_EQ(m_database.getNumberOfConfigurations(), 2);
        EXPECT_EQ(exportedUnitCalibration(m_database), before);
    }
    m_database.resetFilterCalibrationBlob();
    // Once the dataset is withdrawn, the same record is accepted and table 1 copies its 3200 row.
    m_database.setUnitCalibration(otherTemperatures);
    EXPECT_EQ(table(1)[0].cct, 3200);
}

// A dataset stored before any unit calibration is checked by the first one installed. When it
// cannot apply, that calibration is refused and not installed, and the dataset is dropped: the
// calibration sent again is installed, with table 1 a copy of table 0 and no dataset exported.
// The log says that the dataset was dropped.
TEST(NdFilterCorrectionTypes, EarlyDatasetThatCannotApplyIsDropped)
{
    CameraUnitCalibrationRecord record;
    record.whiteBalanceTables = {{{2000, 0.5, 3.0, 2.0}}};
    const struct {
        const char* name;
        std::vector<double> values;
        uint32_t rows;
        const char* message;
    } cases[] = {
        {"CCT", {5600, 1, 1, 1}, 1, "Incompatible CCT entry"},
        {"row count",
         {2000, 1, 1, 1, 5600, 1, 1, 1},
         2,
         "Filter correction table size doesn't match loaded unit calibration"},
        {"factor not finite", {2000, std::nan(""), 1, 1}, 1, "Filter correction factor is not finite"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case uses a fresh database, so a dataset dropped in one case cannot carry over into
        // the next.
        CameraCalibrationDatabase database(11);
        ASSERT_EQ(database.loadSystemCalibration(11, true), 0);
        ASSERT_EQ(database.selectConfiguration(0), 0);
        const std::vector<uint8_t> dataset = makeNdFilterCorrection(testCase.values, testCase.rows);
        // Without a unit calibration this signals code 7, yet the dataset is kept and checked when
        // the first unit calibration arrives.
        expectCicSignal([&] { database.setFilterCalibrationBlob(dataset.data(), dataset.size()); }, 7,
                        "No unit calibration data has been loaded before");
        {
            // Captures log lines in this scope, and exactly one line must report that the dataset
            // was dropped.
            TestSupport::CapturedCicLog log;
            expectCicSignal([&] { database.setUnitCalibration(record); }, 3, testCase.message);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find("dataset dropped"), std::string::npos);
        }
        // The refused calibration was not installed.
        EXPECT_FALSE(database.hasUnitCalibration());

        // Sending the record again succeeds because the dataset is gone. Table 1 therefore copies
        // table 0's rGain of 0.5, and the export has no filterCalibrationBlob key.
        EXPECT_NO_THROW(database.setUnitCalibration(record));
        EXPECT_EQ(database.getNumberOfConfigurations(), 2);
        ASSERT_EQ(database.selectConfiguration(1), 0);
        EXPECT_EQ(database.getWhiteBalanceTable()[0].rGain, 0.5);
        EXPECT_EQ(exportedUnitCalibration(database).find("filterCalibrationBlob"), std::string::npos);
    }
}

TEST_F(NdFilterCorrection, ChecksTheLengthBeforeTheHeader)
{
    std::vector<uint8_t> dataset = makeNdFilterCorrection({2000, 1, 1, 1, 5600, 1, 1, 1}, 2);
    // The dataset is cut to 64 bytes with a wrong first byte, so the length check and the header
    // check can be told apart.
    dataset.resize(64);
    dataset[0] = 'X';
    // 63 bytes fail the length check with code 6 before the header is read.
    expectCicSignal([&] { m_database.setFilterCalibrationBlob(dataset.data(), 63); }, 6,
                    "Buffer to small to be a compatible file");
    // 64 bytes are read: here the header's magic is refused.
    try {
        // At 64 bytes the length check passes and the spoiled magic gives code 8; ADD_FAILURE
        // marks a missing throw.
        m_database.setFilterCalibrationBlob(dataset.data(), 64);
        ADD_FAILURE();
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), 8);
    }
}

TEST(NdFilterCorrectionTypes, OtherTypesRefuseTheCall)
{
    // A type-2 database refuses the call with code 18.
    CameraCalibrationDatabase database(2);
    expectCicSignal([&] { database.resetFilterCalibrationBlob(); }, 18,
                    "Call illegal for current object configuration");
}

TEST(NdFilterCorrectionTypes, ExportCarriesTheDataset)
{
    CameraCalibrationDatabase database(11);
    const std::vector<uint8_t> dataset = makeNdFilterCorrection({2000, 1, 1, 1}, 1);
    // The dataset is stored despite the code 7 signal, and it is installed along with the record
    // below.
    expectCicSignal([&] { database.setFilterCalibrationBlob(dataset.data(), dataset.size()); }, 7,
                    "No unit calibration data has been loaded before");
    CameraUnitCalibrationRecord record;
    record.whiteBalanceTables = {{{2000, 0.5, 3.0, 2.0}}};
    database.setUnitCalibration(record);
    const std::string text = exportedUnitCalibration(database);
    std::string bytes;
    // Builds the decimal byte values joined by commas, with no comma before the first, to match
    // the JSON array in the export.
    for (uint8_t byte : dataset) {
        bytes += (bytes.empty() ? "" : ",") + std::to_string(byte);
    }
    EXPECT_NE(text.find("\"filterCalibrationBlob\":[" + bytes + "]"), std::string::npos);
}

} // namespace
