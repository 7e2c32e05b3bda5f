/*
 * Checks the JSON form of a camera's unit calibration record in both directions. The database
 * writes the record as compact JSON with sorted keys, and the parser reads it back into a record.
 * The tests cover exact output text and buffer-size limits, lossless round trips, a leading byte
 * order mark, lenient row forms, and refused input. For each refused input the test checks the
 * returned code and that exactly one log line is written.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "calibration/cicCameraCalibration.h"
#include "calibration/cicCameraCalibrationDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::expectCicSignal;

// Passes the string's bytes without a terminator; the return is 0 on success and an error code
// otherwise.
int parse(CameraUnitCalibrationRecord& record, const std::string& text)
{
    return CameraCalibration::parseUnitCalibrationJson(record, reinterpret_cast<const uint8_t*>(text.data()),
                                                       text.size());
}

// size goes in as the buffer capacity and comes back as the number of bytes written, so the string
// holds only the exported text.
std::string exportOf(const CameraCalibrationDatabase& database)
{
    std::vector<uint8_t> buffer(4096);
    size_t size = buffer.size();
    database.exportUnitCalibration(buffer.data(), size);
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST(UnitCalibrationJson, ExportsCompactTextInKeyOrder)
{
    CameraUnitCalibrationRecord record;
    record.date = "2024-06-11";
    record.version = "1.0";
    record.cameraSn = "SN";
    record.cameraRev = "R";
    record.cameraSup = "SUP";
    record.cameraFrontendSn = "FE";
    record.cameraFilterSn = "F";
    record.cameraSensorSn = "S";
    // Two tables, the second empty; rows are {cct, rGain, bGain, slope}.
    record.whiteBalanceTables = {{{2000, 0.75, 3.5, 2.25}, {11000, 2.5, 1.25, 0.5}}, {}};
    CameraCalibrationDatabase database(2);
    database.setUnitCalibration(record);
    // Keys sort as strings, so "11000" comes before "2000", and the empty table is written as
    // null.
    const std::string expected =
        R"({"CameraFilterSn":"F","CameraFrontendSn":"FE","CameraRev":"R","CameraSensorSn":"S","CameraSn":"SN",)"
        R"("CameraSup":"SUP","Date":"2024-06-11","Version":"1.0","white-balance-tables":{"0":{"11000":[2.5,1.25,0.5],)"
        R"("2000":[0.75,3.5,2.25]},"1":null}})";
    EXPECT_EQ(exportOf(database), expected);

    // Exactly the text's length fits; one byte less is refused and leaves size alone.
    std::vector<uint8_t> buffer(expected.size());
    size_t size = expected.size() - 1;
    // One byte short is refused with code 3 and no partial write reported back through size.
    expectCicSignal([&] { database.exportUnitCalibration(buffer.data(), size); }, 3, "Blob to large for given buffer!");
    EXPECT_EQ(size, expected.size() - 1);
    size = expected.size();
    database.exportUnitCalibration(buffer.data(), size);
    EXPECT_EQ(size, expected.size());

    CameraCalibrationDatabase empty(2);
    // Exporting before any record is set raises code 6.
    expectCicSignal([&] { exportOf(empty); }, 6, "Data has not been loaded before");
}

TEST(UnitCalibrationJson, RoundTripKeepsStringsAndTables)
{
    CameraUnitCalibrationRecord record;
    record.cameraSn = "A \"quoted\" serial";
    record.cameraSensorSn = "sensor";
    record.whiteBalanceTables = {{{2000, 0.1, 3.3, 2.0 / 3.0}, {5600, 1.7, 1.9, 0.8}}, {{3200, 1.0 / 7.0, 2.2, 1.1}}};
    CameraCalibrationDatabase database(2);
    database.setUnitCalibration(record);
    CameraUnitCalibrationRecord read;
    ASSERT_EQ(parse(read, exportOf(database)), 0);
    EXPECT_EQ(read.cameraSn, record.cameraSn);
    EXPECT_EQ(read.cameraSensorSn, record.cameraSensorSn);
    ASSERT_EQ(read.whiteBalanceTables.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        ASSERT_EQ(read.whiteBalanceTables[t].size(), record.whiteBalanceTables[t].size());
        for (size_t r = 0; r < read.whiteBalanceTables[t].size(); ++r) {
            const WhiteBalanceRecord& a = read.whiteBalanceTables[t][r];
            const WhiteBalanceRecord& b = record.whiteBalanceTables[t][r];
            // 2/3 and 1/7 come back exactly equal, so the export writes enough digits for a
            // bit-exact read.
            EXPECT_TRUE(a.cct == b.cct && a.rGain == b.rGain && a.bGain == b.bGain && a.slope == b.slope);
        }
    }
}

TEST(UnitCalibrationJson, ByteOrderMarkLeavesTheTablesAlike)
{
    const std::string json =
        R"({"CameraSn":"7","white-balance-tables":{"0":{"2000":[0.7,3.6,2.1],"5600":[2.0,1.6,0.9]},)"
        R"("1":{"3200":[1.25,2.5,0.75]}}})";
    CameraUnitCalibrationRecord plain;
    CameraUnitCalibrationRecord marked;
    ASSERT_EQ(parse(plain, json), 0);
    // The three bytes are the UTF-8 byte order mark, which the parser skips.
    ASSERT_EQ(parse(marked, "\xEF\xBB\xBF" + json), 0);
    EXPECT_EQ(marked.cameraSn, "7");
    ASSERT_EQ(marked.whiteBalanceTables.size(), 2u);
    ASSERT_EQ(marked.whiteBalanceTables[1].size(), 1u);
    const WhiteBalanceRecord& row = marked.whiteBalanceTables[1][0];
    EXPECT_TRUE(row.cct == 3200 && row.rGain == 1.25 && row.bGain == 2.5 && row.slope == 0.75);
    CameraCalibrationDatabase plainDatabase(2);
    plainDatabase.setUnitCalibration(plain);
    CameraCalibrationDatabase markedDatabase(2);
    markedDatabase.setUnitCalibration(marked);
    // Both parsed records export to the same text, so the mark leaves no trace in the record.
    EXPECT_EQ(exportOf(markedDatabase), exportOf(plainDatabase));
}

TEST(UnitCalibrationJson, ReadsLooseRows)
{
    CameraUnitCalibrationRecord record;
    // The index key "x" still yields one table, the fractional cct 5600.7 is read as 5600, rows
    // come out sorted by cct, and a row with two numbers gets slope 0.
    ASSERT_EQ(parse(record, R"({"CameraSn":"x","white-balance-tables":{"x":{"5600.7":[1.5,2.5],"2000":[1,3,2]}}})"), 0);
    ASSERT_EQ(record.whiteBalanceTables.size(), 1u);
    const WhiteBalanceTable& table = record.whiteBalanceTables[0];
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].cct, 2000);
    EXPECT_EQ(table[1].cct, 5600);
    EXPECT_EQ(table[1].slope, 0.0);

    CameraUnitCalibrationRecord noTables;
    ASSERT_EQ(parse(noTables, R"({"Date":"d"})"), 0);
    EXPECT_EQ(noTables.date, "d");
    // A document without the tables member parses, leaving the tables empty.
    EXPECT_TRUE(noTables.whiteBalanceTables.empty());
}

TEST(UnitCalibrationJson, RefusesBadText)
{
    const struct {
        const char* name;
        std::string text;
        int code;
    } cases[] = {
        {"empty", "", 6},
        {"not JSON", "{\"Date\":", 6},
        {"index beyond the tables", R"({"white-balance-tables":{"0":{},"2":{}}})", 6},
        {"negative index", R"({"white-balance-tables":{"-1":{}}})", 6},
        {"repeated index", R"({"white-balance-tables":{"0":{},"00":{}}})", 6},
        {"root is an array", "[1,2]", 999},
        {"string member holds an object", R"({"Date":{}})", 999},
        {"row is not an array", R"({"white-balance-tables":{"0":{"2000":5}}})", 999},
        {"gain is a string", R"({"white-balance-tables":{"0":{"2000":["1",2,3]}}})", 999},
        {"gain is a fraction as a string", R"({"white-balance-tables":{"0":{"2000":["1.5",2,3]}}})", 999},
        {"string cut short after a backslash", R"({"Date":"1.5\)", 6},
        {"comment never closed", "{\"Date\": 1.5 /* 2.5", 6},
        {"number followed by letters", R"({"Date":1.5x})", 6},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TestSupport::CapturedCicLog log;
        CameraUnitCalibrationRecord record;
        EXPECT_EQ(parse(record, testCase.text), testCase.code);
        // Each refusal writes exactly one log line, no more and no less.
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

} // namespace
