/*
 * Checks how the false-colour LUT built from a Telu4 curve encodes zones. With no zones the LUT
 * returns its input on all three channels. Zone bounds are passed through the curve, the outermost
 * bounds are widened, exposure-relative zones are rescaled with the exposure index, and the two
 * highest zones are rescaled above index 3200. Each test builds a fresh curve and false-colour
 * object, calls setZones (and updateZones after an index change), then reads each zone back
 * through zoneBounds or evaluates a colour.
 */
#include "ExpectCicSignal.h"
#include "lutFunc/cicTelu4.h"
#include "quor3Camera/cicQuor3FalseColor.h"

#include <gtest/gtest.h>

#include <vector>

namespace camera_image_core {
namespace {

using Zone = Quor3FalseColor::FalseColorZone;

// Encoded lower and upper bound of one zone as the LUT stores them.
struct ZoneBounds {
    double low;
    double high;
};

// Reads a zone back from the LUT and keeps only its bounds; the colour outputs are needed by
// getZone but are discarded.
ZoneBounds zoneBounds(Quor3FalseColor& falseColor, int index)
{
    ZoneBounds bounds{};
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    falseColor.getLut()->getZone(index, bounds.low, bounds.high, r, g, b);
    return bounds;
}

// Four zones whose highest one starts where the curve is near full scale at the given index.
std::vector<Zone> zonesReachingTheTop(const Telu4& curve)
{
    // The value the curve's inverse gives for 0.99, taken from the same curve the test later
    // encodes with. The top zone's lower bound therefore sits exactly at that point of this curve.
    const double nearFullScale = curve.inverse(0.99);
    return {Zone(1, 0.01, 0.02, false, 0.1, 0.1, 0.1), Zone(1, 0.02, 0.04, false, 0.2, 0.2, 0.2),
            Zone(1, 0.04, nearFullScale, false, 0.3, 0.3, 0.3), Zone(1, nearFullScale, 100.0, false, 1, 0, 0)};
}

TEST(Quor3FalseColor, WithoutZonesTheLutPassesTheInputThrough)
{
    Telu4 curve(telu4Params, 800.0);
    Quor3FalseColor falseColor(&curve);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    falseColor.getLut()->evaluate(&r, &g, &b, 0.42);
    EXPECT_EQ(r, 0.42);
    EXPECT_EQ(g, 0.42);
    EXPECT_EQ(b, 0.42);
}

TEST(Quor3FalseColor, ZonesAreEncodedAndTheOuterBoundsCoverTheWholeRange)
{
    Telu4 curve(telu4Params, 800.0);
    Quor3FalseColor falseColor(&curve);
    const Zone zones[] = {Zone(1, 0.05, 0.1, false, 0, 0, 1), Zone(1, 0.18, 0.36, true, 0, 1, 0),
                          Zone(0, 0.5, 0.6, false, 1, 0, 0)};
    falseColor.setZones(zones, 3);

    // Although the first zone was given 0.05 as its lower bound, it is stored from 0.0, so values
    // below it still fall into a zone.
    const ZoneBounds first = zoneBounds(falseColor, 0);
    EXPECT_EQ(first.low, 0.0);
    EXPECT_EQ(first.high, curve.evaluate(0.1));
    // Exposure-relative bounds are meant for index 400: at 800 they are encoded from half the value.
    const ZoneBounds relative = zoneBounds(falseColor, 1);
    EXPECT_EQ(relative.low, curve.evaluate(0.09));
    EXPECT_EQ(relative.high, curve.evaluate(0.18));
    // The last zone's upper bound is stored as 1.01 instead of the encoded 0.6, which covers the
    // top of the range.
    const ZoneBounds last = zoneBounds(falseColor, 2);
    EXPECT_EQ(last.low, curve.evaluate(0.5));
    EXPECT_EQ(last.high, 1.01);

    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // 0.12 lies inside the relative zone's scene range of 0.09 to 0.18 at this index, so the
    // zone's colour (0, 1, 0) is returned.
    falseColor.getLut()->evaluate(&r, &g, &b, curve.evaluate(0.12));
    EXPECT_EQ(g, 1.0);
    EXPECT_EQ(r + b, 0.0);
}

TEST(Quor3FalseColor, TheTwoHighestZonesAreHeldAtTheirScaleOnlyAboveIndex3200)
{
    struct Case {
        const char* name;
        double exposureIndex;
        double highScale;
    };
    // At 6400 the scale is 3200 / 6400 = 0.5, so zone 2's lower bound of 0.04 is encoded as
    // curve.evaluate(0.02). At 3200 the scale is 1.0 and the bounds are unchanged.
    for (const Case& c :
         {Case{"index 6400 scales by 3200 / 6400", 6400.0, 0.5}, Case{"index 3200 leaves them", 3200.0, 1.0}}) {
        Telu4 curve(telu4Params, c.exposureIndex);
        Quor3FalseColor falseColor(&curve);
        const std::vector<Zone> zones = zonesReachingTheTop(curve);
        falseColor.setZones(zones.data(), 4);

        // Zone 1 sits below the two highest zones and is encoded unscaled in both cases.
        EXPECT_EQ(zoneBounds(falseColor, 1).low, curve.evaluate(0.02)) << c.name;
        EXPECT_EQ(zoneBounds(falseColor, 2).low, curve.evaluate(0.04 * c.highScale)) << c.name;
        EXPECT_EQ(zoneBounds(falseColor, 2).high, curve.evaluate(zones[2].high * c.highScale)) << c.name;
        EXPECT_EQ(zoneBounds(falseColor, 3).low, curve.evaluate(zones[3].low * c.highScale)) << c.name;
    }
}

TEST(Quor3FalseColor, HighestZoneBelowTheTopIsNotScaledAtHighIndex)
{
    Telu4 curve(telu4Params, 6400.0);
    Quor3FalseColor falseColor(&curve);
    // A top zone starting at the inverse of 0.9 rather than 0.99 does not trigger the high-index
    // scaling, even at 6400.
    const double belowTop = curve.inverse(0.9);
    const Zone zones[] = {Zone(1, 0.01, 0.04, false, 0, 0, 1), Zone(1, 0.04, belowTop, false, 0, 1, 0),
                          Zone(1, belowTop, 100.0, false, 1, 0, 0)};
    falseColor.setZones(zones, 3);
    EXPECT_EQ(zoneBounds(falseColor, 1).low, curve.evaluate(0.04));
    EXPECT_EQ(zoneBounds(falseColor, 2).low, curve.evaluate(belowTop));
}

TEST(Quor3FalseColor, ZonesFollowTheExposureIndexFromTheirOwnCopy)
{
    Telu4 curve(telu4Params, 800.0);
    Quor3FalseColor falseColor(&curve);
    {
        // The caller's vector is changed and then destroyed before the zones are used again. The
        // expected bounds below still come from the values passed to setZones.
        std::vector<Zone> callerZones = {Zone(1, 0.0, 0.1, false, 0, 0, 1), Zone(1, 0.18, 0.36, true, 0, 1, 0),
                                         Zone(1, 0.5, 1.0, false, 1, 0, 0)};
        falseColor.setZones(callerZones.data(), 3);
        callerZones[1] = Zone(1, 0.7, 0.8, false, 0, 0, 0);
    }
    curve.setExposureIndex(1600.0);
    falseColor.updateZones();
    // At 1600 the relative zone is scaled by 400 / 1600 = 0.25, so 0.18 becomes 0.045.
    EXPECT_EQ(zoneBounds(falseColor, 1).low, curve.evaluate(0.18 * 0.25));
    EXPECT_EQ(zoneBounds(falseColor, 1).high, curve.evaluate(0.36 * 0.25));
}

TEST(Quor3FalseColor, RefusedZonesKeepThePreviousOnes)
{
    Telu4 curve(telu4Params, 800.0);
    Quor3FalseColor falseColor(&curve);
    // 257 entries are allocated so that the later call passing 257 reads only valid memory. 256
    // zones are still accepted.
    std::vector<Zone> zones(257, Zone(1, 0.1, 0.2, false, 1, 1, 1));
    falseColor.setZones(zones.data(), 256);
    EXPECT_NO_THROW(zoneBounds(falseColor, 255));

    const Zone kept[] = {Zone(1, 0.1, 0.2, false, 1, 0, 0), Zone(1, 0.2, 0.3, false, 0, 1, 0)};
    falseColor.setZones(kept, 2);
    // Each refused call below must leave the two zones set just above in place.
    TestSupport::expectCicSignal([&] { falseColor.setZones(zones.data(), 257); }, ErrorCodeIllegalValue,
                                 "Number of zones exceeds maximum number");
    const Zone unknownVersion[] = {Zone(1, 0.1, 0.2, false, 0, 0, 1), Zone(2, 0.2, 0.3, false, 0, 0, 1),
                                   Zone(1, 0.3, 0.4, false, 0, 0, 1)};
    TestSupport::expectCicSignal([&] { falseColor.setZones(unknownVersion, 3); }, ErrorCodeUnknownVersion,
                                 "Unknown false color zones header version!");
    TestSupport::expectCicSignal([&] { falseColor.setZones(nullptr, 1); }, ErrorCodeIllegalValue,
                                 "No false color zones given!");

    // After the three refusals the LUT still holds exactly the two kept zones. Index 1 is the last
    // zone with its widened upper bound, and index 2 signals.
    EXPECT_EQ(zoneBounds(falseColor, 1).high, 1.01);
    EXPECT_THROW(zoneBounds(falseColor, 2), CicSignal);
}

TEST(Quor3FalseColor, RepeatedRgbRowsAreTheLumaWeights)
{
    double matrix[9] = {};
    // Every row receives the same weight triple, so each output channel gets the same weighted sum
    // of the inputs.
    Quor3FalseColor::fillRepeatedRgbRows(matrix);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(matrix[3 * row], 0.2126);
        EXPECT_EQ(matrix[3 * row + 1], 0.7152);
        EXPECT_EQ(matrix[3 * row + 2], 0.0722);
    }
}

} // namespace
} // namespace camera_image_core
