/*
 * Checks the white-balance math on small tables whose rows hold a CCT, a red gain, a blue gain and
 * a slope. interpolateWhiteBalanceGains turns a CCT into gains and a slope, applyTintToGains moves
 * the gains off the locus along that slope, and gainsToCctAndTint inverts both. The tests trace
 * weighting in 1/CCT, clamping beyond the end rows, the round trip from CCT and tint to gains and
 * back, snapping of the inverse, and outputs left untouched by an empty table.
 */
#include "calibration/cicWhiteBalanceMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

using namespace camera_image_core;

const WhiteBalanceTable kPair = {{5600, 1.0, 3.0, 1.0}, {6500, 2.0, 2.0, 0.5}};

TEST(WhiteBalanceMath, InterpolatesInReciprocalTemperature)
{
    double r = 0.0;
    double b = 0.0;
    double s = 0.0;
    interpolateWhiteBalanceGains(r, b, s, kPair, 6000.0);
    // The weight is (1/6000 − 1/5600)/(1/6500 − 1/5600); red moves from 1.0 toward 2.0 by it, and
    // blue moves from 3.0 toward 2.0.
    EXPECT_NEAR(r, 1.48148, 1e-5); // t = 0.48148, not the linear 0.444
    EXPECT_NEAR(b, 3.0 - 0.48148, 1e-5);
    // CCTs beyond either end take that end row as it is, slope included, with no extrapolation.
    interpolateWhiteBalanceGains(r, b, s, kPair, 1000.0);
    EXPECT_TRUE(r == 1.0 && b == 3.0 && s == 1.0);
    interpolateWhiteBalanceGains(r, b, s, kPair, 20000.0);
    EXPECT_TRUE(r == 2.0 && b == 2.0 && s == 0.5);
}

// A table whose white points lie on a straight line in white-fraction coordinates, evenly spaced
// in 1/CCT, with every row's line of constant CCT perpendicular to it.
WhiteBalanceTable straightLocus(std::initializer_list<int32_t> grid)
{
    const double dr = -0.25;
    const double db = 0.30;
    const double slope = -dr / db;
    WhiteBalanceTable table;
    for (int32_t cct : grid) {
        // u is 0 at 11000 K and 1 at 2000 K, linear in 1/CCT. At 2000 K the fractions are r 0.20,
        // b 0.45 and g 0.35, giving gains 1.75 and about 0.778.
        const double u = (1.0 / cct - 1.0 / 11000) / (1.0 / 2000 - 1.0 / 11000);
        const double r = 0.45 + u * dr;
        const double b = 0.15 + u * db;
        const double g = 1.0 - r - b;
        table.push_back({cct, g / r, g / b, slope});
    }
    return table;
}

TEST(WhiteBalanceMath, ForwardThenInverseReturnsCctAndTint)
{
    const WhiteBalanceTable table = straightLocus(
        {2000, 2100, 2200, 2400, 2600, 2900, 3200, 3500, 3900, 4300, 4700, 5100, 5600, 6500, 7500, 9000, 11000});
    for (double cct : {2050.0, 2300.0, 3200.0, 4000.0, 5000.0, 6000.0, 8000.0, 10500.0}) {
        for (double tint : {-10.0, -1.0, 0.0, 2.5, 10.0}) {
            SCOPED_TRACE(testing::Message() << cct << " K, tint " << tint);
            double r = 0.0;
            double b = 0.0;
            double slope = 1.0;
            interpolateWhiteBalanceGains(r, b, slope, table, cct);
            if (tint != 0.0) {
                applyTintToGains(r, b, tint, slope);
            }
            double foundCct = 0.0;
            double foundTint = 0.0;
            gainsToCctAndTint(foundCct, foundTint, table, false, r, b);
            // Across every pair the inverse must land within half a percent of the CCT and a tenth
            // of tint.
            EXPECT_NEAR(foundCct, cct, cct * 0.005);
            EXPECT_NEAR(foundTint, tint, 0.1);
        }
    }
}

TEST(WhiteBalanceMath, SnapsToSteps)
{
    // Close rows, so that the inverse is exact to well below a tenth of a kelvin.
    const WhiteBalanceTable table = straightLocus({5600, 5610});
    double r = 0.0;
    double b = 0.0;
    double slope = 0.0;
    interpolateWhiteBalanceGains(r, b, slope, table, 5604.9);
    double cct = 0.0;
    double tint = 0.0;
    gainsToCctAndTint(cct, tint, table, false, r, b);
    EXPECT_NEAR(cct, 5604.9, 0.1);
    gainsToCctAndTint(cct, tint, table, true, r, b);
    EXPECT_EQ(cct, 5600.0);
    EXPECT_EQ(tint, 0.0);

    interpolateWhiteBalanceGains(r, b, slope, table, 5605.0);
    // The tint of 1.26 snaps to the nearest tenth, 1.3.
    applyTintToGains(r, b, 1.26, slope);
    gainsToCctAndTint(cct, tint, table, true, r, b);
    EXPECT_EQ(tint, 13 * 0.1);
}

TEST(WhiteBalanceMath, RowGainsAndPointsBeyondTheRows)
{
    double cct = 0.0;
    // Tint starts at 1.0 so that the test sees it overwritten: gains equal to a row's give that
    // row's CCT with zero tint.
    double tint = 1.0;
    gainsToCctAndTint(cct, tint, kPair, false, 2.0, 2.0);
    EXPECT_NEAR(cct, 6500.0, 1e-6);
    EXPECT_NEAR(tint, 0.0, 1e-9);
    // Gains far from both rows still yield one of the end rows' CCTs with exactly zero tint.
    gainsToCctAndTint(cct, tint, kPair, false, 0.2, 9.0);
    EXPECT_EQ(tint, 0.0);
    EXPECT_TRUE(cct == 5600.0 || cct == 6500.0);
}

TEST(WhiteBalanceMath, EmptyAndOneRowTables)
{
    // The sentinels show that an empty table leaves every output as it was.
    double r = 7.0;
    double b = 8.0;
    double s = 9.0;
    interpolateWhiteBalanceGains(r, b, s, {}, 5000.0);
    EXPECT_TRUE(r == 7.0 && b == 8.0 && s == 9.0);
    double cct = 1234.0;
    double tint = 5.0;
    gainsToCctAndTint(cct, tint, {}, true, 1.0, 2.0);
    EXPECT_TRUE(cct == 1234.0 && tint == 5.0);

    const WhiteBalanceTable one = {{4300, 1.4, 1.7, 0.9}};
    // A single row answers any CCT with itself, and the inverse returns its CCT with zero tint.
    interpolateWhiteBalanceGains(r, b, s, one, 9000.0);
    EXPECT_TRUE(r == 1.4 && b == 1.7 && s == 0.9);
    gainsToCctAndTint(cct, tint, one, false, 0.5, 3.0);
    EXPECT_TRUE(cct == 4300.0 && tint == 0.0);
}

} // namespace
