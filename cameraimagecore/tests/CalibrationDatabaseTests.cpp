/*
 * Checks CameraCalibrationDatabase for each camera type: the configuration count the constructor
 * reports, whether loading the system calibration succeeds or raises a coded signal, and how
 * selectConfiguration and getWhiteBalanceTable behave on valid, out-of-range and repeated indices.
 * The two helpers build unit calibration records. setUnitCalibration installs them, and the tests
 * show them replacing the system tables and resetting the configuration count. The tests follow
 * one order: construct, load, select, then read the active table.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "calibration/cicCameraCalibrationDatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace camera_image_core;
using TestSupport::expectCicSignal;

// Builds a two-row table whose first-row rGain is rGain and second-row rGain is rGain + 1.5, so
// tests can tell tables apart by their red gains.
WhiteBalanceTable twoRowTable(double rGain)
{
    return {{2000, rGain, 3.5, 2.0}, {11000, rGain + 1.5, 1.25, 0.5}};
}

// Table i gets a first-row rGain of 0.5 + i, so table 0 starts at 0.5 and table 1 at 1.5.
CameraUnitCalibrationRecord unitRecord(size_t tables)
{
    CameraUnitCalibrationRecord record;
    record.cameraSn = "SN1";
    for (size_t i = 0; i < tables; ++i) {
        record.whiteBalanceTables.push_back(twoRowTable(0.5 + static_cast<double>(i)));
    }
    return record;
}

TEST(CalibrationDatabase, LoadsTheSystemCalibrationOfEachCameraType)
{
    // Each entry holds a camera type, the configuration count its database must report, and the
    // row count of every configuration's table after a load with TBCC.
    const struct {
        unsigned type;
        int configurations;
        size_t rows;
    } types[] = {{2, 2, 7}, {3, 1, 7}, {4, 4, 7}, {5, 4, 7}, {8, 1, 7}, {9, 4, 7}, {10, 4, 7}, {11, 2, 7}};
    for (const auto& type : types) {
        SCOPED_TRACE(type.type);
        CameraCalibrationDatabase database(static_cast<int>(type.type));
        EXPECT_EQ(database.getNumberOfConfigurations(), type.configurations);
        EXPECT_EQ(database.loadSystemCalibration(type.type, true), 0);
        for (int configuration = 0; configuration < type.configurations; ++configuration) {
            EXPECT_EQ(database.selectConfiguration(configuration), 0);
            EXPECT_EQ(database.getWhiteBalanceTable().size(), type.rows);
        }
        // Selecting the index that is already active returns 30 rather than 0. The loop above
        // ended on this same index, even for single-configuration types where it is 0.
        EXPECT_EQ(database.selectConfiguration(type.configurations - 1), 30);
    }
    CameraCalibrationDatabase withoutTbcc(4);
    // Without TBCC, type 4 gives configuration 3 a 12-row table instead of 7 rows.
    EXPECT_EQ(withoutTbcc.loadSystemCalibration(4, false), 0);
    EXPECT_EQ(withoutTbcc.selectConfiguration(3), 0);
    EXPECT_EQ(withoutTbcc.getWhiteBalanceTable().size(), 12u);
    // A second load on the same instance raises code 7, so system calibration loads only once per
    // database.
    expectCicSignal([&] { withoutTbcc.loadSystemCalibration(4, false); }, 7, "Syscal already loaded!!");
}

TEST(CalibrationDatabase, RefusesTypesTenAndElevenWithoutTbcc)
{
    // Types 10 and 11 refuse a load without TBCC with code 3 and a type-specific message.
    CameraCalibrationDatabase zenta35(10);
    expectCicSignal([&] { zenta35.loadSystemCalibration(10, false); }, 3,
                    "Syscal without TBCC not available for Zenta 35!");
    CameraCalibrationDatabase zenta265(11);
    expectCicSignal([&] { zenta265.loadSystemCalibration(11, false); }, 3,
                    "Syscal without TBCC not available for Zenta 265!");
    // The records exist but are empty.
    EXPECT_EQ(zenta265.selectConfiguration(0), 0);
    EXPECT_TRUE(zenta265.getWhiteBalanceTable().empty());
}

TEST(CalibrationDatabase, UnsupportedTypeHasNoConfigurations)
{
    TestSupport::CapturedCicLog log;
    // The log is opened before construction so that the constructor's line is counted.
    CameraCalibrationDatabase database(7);
    EXPECT_EQ(database.getNumberOfConfigurations(), 0);
    EXPECT_EQ(database.loadSystemCalibration(7, true), 0);
    EXPECT_EQ(log.lines().size(), 3u); // the constructor once, the load twice
    // Index 0 is not below a count of zero, so selection fails with 6, and the last log line names
    // system data for that index.
    EXPECT_EQ(database.selectConfiguration(0), 6);
    EXPECT_NE(log.lines().back().find("System calibration data for configuration index 0"), std::string::npos);
    expectCicSignal([&] { database.getWhiteBalanceTable(); }, 6, "Calibration data missing!");
}

TEST(CalibrationDatabase, UnitTablesReplaceSystemTablesAndSetTheCount)
{
    CameraCalibrationDatabase database(4);
    ASSERT_EQ(database.loadSystemCalibration(4, true), 0);
    // Before any selection, reading the table already signals missing data.
    expectCicSignal([&] { database.getWhiteBalanceTable(); }, 6, "Calibration data missing!");
    ASSERT_EQ(database.selectConfiguration(3), 0);
    // Two unit tables replace the four system configurations of type 4, so the count drops to 2.
    database.setUnitCalibration(unitRecord(2));
    EXPECT_EQ(database.getNumberOfConfigurations(), 2);
    // The active index 3 is now beyond the count.
    expectCicSignal([&] { database.getWhiteBalanceTable(); }, 6, "Calibration data missing!");
    EXPECT_EQ(database.selectConfiguration(1), 0);
    // Configuration 1 is unit table 1, whose first row has rGain 0.5 + 1 = 1.5.
    EXPECT_EQ(database.getWhiteBalanceTable()[0].rGain, 1.5);
    TestSupport::CapturedCicLog log;
    // Index 2 equals the new count, so selection fails, and the single log line names unit data
    // rather than system data.
    EXPECT_EQ(database.selectConfiguration(2), 6);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Unit calibration data for configuration index 2"), std::string::npos);
    // A record without tables leaves none outside camera type 11.
    database.setUnitCalibration(unitRecord(0));
    EXPECT_EQ(database.getNumberOfConfigurations(), 0);
}

TEST(CalibrationDatabase, TypeElevenDerivesTheSecondTable)
{
    CameraCalibrationDatabase database(11);
    ASSERT_EQ(database.loadSystemCalibration(11, true), 0);
    // On type 11 a single unit table still yields two configurations, the second derived from the
    // first.
    database.setUnitCalibration(unitRecord(1));
    EXPECT_EQ(database.getNumberOfConfigurations(), 2);
    ASSERT_EQ(database.selectConfiguration(1), 0);
    // Row 1 of the derived table has rGain 2.0, the same as row 1 of the source table (0.5 + 1.5).
    EXPECT_EQ(database.getWhiteBalanceTable()[1].rGain, 2.0);
    // On type 11 an empty record is refused with code 7, and the earlier count of 2 stays, unlike
    // the other types, where it sets the count to 0.
    expectCicSignal([&] { database.setUnitCalibration(unitRecord(0)); }, 7,
                    "No unit calibration data has been loaded before");
    EXPECT_EQ(database.getNumberOfConfigurations(), 2);
}

} // namespace
