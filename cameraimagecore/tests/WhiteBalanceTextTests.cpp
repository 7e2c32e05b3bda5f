/*
 * Checks the parsing of white-balance calibration texts into a SystemCalibrationRecord. Each text
 * has a header of date, version, filter and record count, then one row per CCT. A successful parse
 * logs nothing and fills the table and matrices. A refused text returns 999, logs one line naming
 * its fault and leaves the table empty. Each embedded text is also parsed and checked for its
 * grid, version, date, gain ranges and ordering along CCT.
 */
#include "CapturedCicLog.h"
#include "calibration/cicCameraCalibration.h"
#include "calibration/cicEmbeddedWhiteBalanceTexts.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace camera_image_core;

// Each header line is a label followed by a value; version 2.3 is read as 2, as the first test
// expects.
const std::string kHeader = "Date: 15 Dec 2021\nVersion: 2.3\nFilter: 4\nRecords: 2\n# CCT and the rest\n";
// A row holds thirteen numbers: a CCT, a colour matrix's nine entries, then red gain, blue gain
// and slope.
const std::string kRow2000 = "2000 1 0 0 0 1 0 0 0 1 0.686502393709729 3.608118861333030 2.095887325378222\n";
const std::string kRow6500 = "6500 1 0 0 0 1 0 0 0 1 2.1 1.5 0.9\n";

int64_t localMidnight(int day, int month, int year)
{
    // Value-initialised, so hour, minute and second are zero; tm_mon counts from 0, so callers
    // pass 11 for the twelfth month.
    std::tm time{};
    time.tm_mday = day;
    time.tm_mon = month;
    time.tm_year = year - 1900;
    // The value -1 lets mktime decide whether daylight saving applies, so the result is that day's
    // local midnight in either season.
    time.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&time));
}

TEST(WhiteBalanceText, ReadsHeaderTableAndMatrices)
{
    SystemCalibrationRecord record;
    // The concatenated string lives until the end of the full expression, so the pointer from
    // c_str stays valid through the call.
    ASSERT_EQ(CameraCalibration::loadWhiteBalanceText(record, (kHeader + kRow2000 + kRow6500).c_str()), 0);
    EXPECT_EQ(record.version, 2u);
    EXPECT_EQ(record.filter, 4u);
    EXPECT_EQ(record.records, 2u);
    EXPECT_EQ(record.date, localMidnight(15, 11, 2021));
    ASSERT_EQ(record.whiteBalanceTable.size(), 2u);
    EXPECT_EQ(record.whiteBalanceTable[0].cct, 2000);
    // Gains and slopes at single precision, matrices at double precision.
    EXPECT_EQ(record.whiteBalanceTable[0].rGain, static_cast<double>(0.686502393709729f));
    // Differing from the double literal shows that the gain passed through float.
    EXPECT_NE(record.whiteBalanceTable[0].rGain, 0.686502393709729);
    EXPECT_EQ(record.whiteBalanceTable[0].slope, static_cast<double>(2.095887325378222f));
    EXPECT_EQ(record.whiteBalanceTable[1].bGain, static_cast<double>(1.5f));
    ASSERT_EQ(record.colorMatrices.size(), 2u);
    EXPECT_EQ(record.colorMatrices[1], (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

// One parse case: its text, the return code expected (0 or 999) and, when a log line is expected,
// a fragment of it.
struct TextCase {
    const char* name;
    std::string text;
    int code;
    const char* logged; // a fragment of the logged line, or null when nothing is logged
};

TEST(WhiteBalanceText, ParsesVariantsAndRefusesFaults)
{
    const std::string rowsWithTabs =
        "2000\t1\t0\t0\t0\t1\t0\t0\t0\t1\t0.7\t3.6\t2.1\n6500  1  0  0  0  1  0  0  0  1  2.1  1.5  0.9\n";
    std::string withoutTrailingFeed = kHeader + kRow2000 + kRow6500;
    // Drops the final line feed of the last row.
    withoutTrailingFeed.pop_back();
    // The refused cases are an empty or blank line among the rows, a row of twelve numbers, a CCT
    // of 1e12, and fewer rows than Records states. Month names are matched case-sensitively, and
    // an empty text fails first, at its date.
    const std::vector<TextCase> cases = {
        {"tabs and runs of blanks", kHeader + rowsWithTabs, 0, nullptr},
        {"no trailing line feed", withoutTrailingFeed, 0, nullptr},
        {"labels are not compared", "When: 15 Dec 2021\nV 2\nF 4\nR 2\n#\n" + kRow2000 + kRow6500, 0, nullptr},
        {"rows after an empty line", kHeader + kRow2000 + "\n" + kRow6500, 999, "Error on reading RGB matrix"},
        {"a line of blanks is a row", kHeader + kRow2000 + "   \n", 999, "Error on reading RGB matrix"},
        {"row of twelve numbers", kHeader + kRow2000 + "6500 1 0 0 0 1 0 0 0 1 2.1 1.5\n", 999,
         "Error on reading RGB matrix"},
        {"CCT beyond 32 bits", kHeader + kRow2000 + "1e12 1 0 0 0 1 0 0 0 1 2.1 1.5 0.9\n", 999,
         "Error on reading RGB matrix"},
        {"too few rows", kHeader + kRow2000, 999, "Error on reading RGB matrix"},
        {"month in lower case", "Date: 15 dec 2021\nVersion: 2\nFilter: 4\nRecords: 0\n#\n", 999,
         "Date conversion error"},
        {"empty text", "", 999, "Date conversion error"},
    };
    for (const TextCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TestSupport::CapturedCicLog log;
        SystemCalibrationRecord record;
        EXPECT_EQ(CameraCalibration::loadWhiteBalanceText(record, testCase.text.c_str()), testCase.code);
        if (testCase.logged) {
            // A refused text logs exactly one line and keeps no partial table.
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(testCase.logged), std::string::npos) << log.lines()[0];
            EXPECT_TRUE(record.whiteBalanceTable.empty());
        } else {
            EXPECT_TRUE(log.lines().empty());
            EXPECT_EQ(record.whiteBalanceTable.size(), 2u);
        }
    }
}

TEST(WhiteBalanceText, RollsDayBeyondMonthEnd)
{
    SystemCalibrationRecord record;
    // February 2021 has 28 days, so day 31 rolls three days into the next month, which
    // localMidnight(3, 2, 2021) names with its 0-based month.
    ASSERT_EQ(CameraCalibration::loadWhiteBalanceText(record, "Date: 31 Feb 2021\nV: 1\nF: 0\nR: 0\n#\n"), 0);
    EXPECT_EQ(record.date, localMidnight(3, 2, 2021));
}

TEST(WhiteBalanceText, MissingFileIsRefused)
{
    TestSupport::CapturedCicLog log;
    SystemCalibrationRecord record;
    // A path that cannot be opened returns 999, as a malformed text does, and the log names the
    // path.
    EXPECT_EQ(CameraCalibration::loadWhiteBalanceTextFile(record, "/nonexistent/wb.txt"), 999);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Error opening file /nonexistent/wb.txt"), std::string::npos);
}

// The expected contents of one embedded text, looked up by camera type, configuration and TBCC
// flag; its month is 0-based, as localMidnight takes it.
struct EmbeddedText {
    unsigned cameraTypeId;
    int configuration;
    bool withTbcc;
    std::vector<int32_t> grid;
    uint32_t version;
    int day, month, year;
};

TEST(WhiteBalanceText, EveryEmbeddedTextParsesOnItsGrid)
{
    const std::vector<int32_t> grid7 = {2000, 2500, 3200, 4300, 5600, 6500, 11000};
    const std::vector<int32_t> grid12 = {2000, 2200, 2500, 2800, 3200, 3500, 3900, 4500, 5600, 6500, 8000, 11000};
    const std::vector<int32_t> grid17 = {2000, 2100, 2200, 2400, 2600, 2900, 3200, 3500, 3900,
                                         4300, 4700, 5100, 5600, 6500, 7500, 9000, 11000};
    // Each of the 26 texts once: A1 A2 B1 B2 C1-C4 D1-D4 E1-E4 F0-F4 G1-G4 H1.
    std::vector<EmbeddedText> texts = {
        {2, 0, true, grid7, 1, 19, 3, 2022},    {2, 1, true, grid7, 1, 15, 10, 2022},
        {2, 0, false, grid17, 3, 31, 9, 2010},  {2, 1, false, grid17, 3, 24, 9, 2011},
        {8, 0, false, grid17, 1, 29, 10, 2017}, {11, 0, true, grid7, 2, 11, 5, 2024},
    };
    // Five texts for each of four configurations of types 4, 9 and 10 join the six listed, making
    // 26.
    for (int i = 0; i < 4; ++i) {
        texts.push_back({4, i, true, grid7, 1, 19, 3, 2022});
        texts.push_back({4, i, false, grid12, 1, 3, 3, 2014});
        texts.push_back({9, i, true, grid7, 1, 1, 2, 2022});
        // Type 9 without TBCC has one date for configuration 0 and another for configurations 1 to
        // 3.
        texts.push_back({9, i, false, grid17, 1, i == 0 ? 29 : 6, i == 0 ? 10 : 1, i == 0 ? 2017 : 2019});
        texts.push_back({10, i, true, grid7, 2, 15, 11, 2021});
    }
    ASSERT_EQ(texts.size(), 26u);
    for (const EmbeddedText& text : texts) {
        SCOPED_TRACE(testing::Message() << "type " << text.cameraTypeId << " configuration " << text.configuration
                                        << (text.withTbcc ? " with" : " without") << " TBCC");
        const char* source = embeddedWhiteBalanceText(text.cameraTypeId, text.configuration, text.withTbcc);
        ASSERT_NE(source, nullptr);
        SystemCalibrationRecord record;
        ASSERT_EQ(CameraCalibration::loadWhiteBalanceText(record, source), 0);
        EXPECT_EQ(record.version, text.version);
        EXPECT_EQ(record.date, localMidnight(text.day, text.month, text.year));
        ASSERT_EQ(record.whiteBalanceTable.size(), text.grid.size());
        for (size_t row = 0; row < text.grid.size(); ++row) {
            const WhiteBalanceRecord& entry = record.whiteBalanceTable[row];
            EXPECT_EQ(entry.cct, text.grid[row]);
            EXPECT_TRUE(entry.rGain > 0.56 && entry.rGain < 2.94 && entry.bGain > 1.0 && entry.bGain < 4.52 &&
                        entry.slope > 0.54 && entry.slope < 2.72);
            if (row > 0) {
                const WhiteBalanceRecord& previous = record.whiteBalanceTable[row - 1];
                // Along rising CCT, red gain must rise strictly while blue gain and slope fall
                // strictly.
                EXPECT_TRUE(entry.rGain > previous.rGain && entry.bGain < previous.bGain &&
                            entry.slope < previous.slope);
            }
        }
    }
}

TEST(WhiteBalanceText, EmbeddedTextsHoldThePublishedRows)
{
    SystemCalibrationRecord a1;
    ASSERT_EQ(CameraCalibration::loadWhiteBalanceText(a1, embeddedWhiteBalanceText(2, 0, true)), 0);
    EXPECT_EQ(a1.colorMatrices[0], (std::vector<double>{1.028861707357839, -0.029616460153364, 0.000754752795525,
                                                        -0.034820614094423, 1.046855173643523, -0.012034559549099,
                                                        -0.002088250027213, -0.140980416036840, 1.143068666064053}));
    EXPECT_EQ(a1.whiteBalanceTable[0].rGain, static_cast<double>(0.686502393709729f));
    EXPECT_EQ(a1.whiteBalanceTable[0].bGain, static_cast<double>(3.608118861333030f));
    EXPECT_EQ(a1.whiteBalanceTable[0].slope, static_cast<double>(2.095887325378222f));

    SystemCalibrationRecord h1;
    ASSERT_EQ(CameraCalibration::loadWhiteBalanceText(h1, embeddedWhiteBalanceText(11, 1, true)), 0);
    EXPECT_EQ(h1.whiteBalanceTable[3].cct, 4300);
    EXPECT_EQ(h1.whiteBalanceTable[3].rGain, static_cast<double>(1.390666501362413f));
    EXPECT_EQ(h1.whiteBalanceTable[3].bGain, static_cast<double>(1.754506022863073f));
    EXPECT_EQ(h1.whiteBalanceTable[3].slope, static_cast<double>(0.964413851150052f));
    // This text's fourth matrix is all zeros, and it still parses.
    EXPECT_EQ(h1.colorMatrices[3], std::vector<double>(9, 0.0));
    // Combinations with no embedded text return null, such as type 10 without TBCC, or type 3.
    EXPECT_EQ(embeddedWhiteBalanceText(10, 0, false), nullptr);
    EXPECT_EQ(embeddedWhiteBalanceText(3, 1, true), nullptr);
}

} // namespace
