/*
 * Tests the four-dimensional noise lookup. evaluateTable4d interpolates one table over the colour
 * temperature, tint and exposure index axes to give a curve over the levels.
 * evaluateNoise4dLutTables fills the Cb and Cr curves, and sampleNoise4dLutCurves resamples all
 * three curves uniformly over 2^bits levels. The last test checks that inconsistent records are
 * refused with code 3. makeTable and makeRecord build a small grid whose entries encode their own
 * indices, so every expected value can be worked out by hand.
 */
#include "error/cicExceptions.h"
#include "math/cicNoise4dLut.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::Pointwise;

// Two colour temperatures, one tint, two exposure indices and three levels; each table entry
// encodes its grid point, so interpolated values can be checked by hand.
Noise4dTable makeTable(uint16_t base)
{
    Noise4dTable table;
    table.cctCount = 2;
    table.tintCount = 1;
    table.asaCount = 2;
    table.yCount = 3;
    // 12 = 2 temperatures × 1 tint × 2 exposure indices × 3 levels.
    table.total = 12;
    for (uint16_t c = 0; c < 2; ++c) {
        for (uint16_t a = 0; a < 2; ++a) {
            for (uint16_t y = 0; y < 3; ++y) {
                // The entry is base + 1000·(temperature index) + 100·(exposure index) + 10·(level
                // index); the single tint knot adds no term. The temperature index is outermost
                // and the level index innermost, so each curve of three levels is contiguous.
                table.values.push_back(static_cast<uint16_t>(base + 1000 * c + 100 * a + 10 * y));
            }
        }
    }
    return table;
}

Noise4dLutDatasetRecord makeRecord()
{
    Noise4dLutDatasetRecord record;
    record.cctPoints = {3000, 6000};
    record.tintPoints = {0};
    record.asaPoints = {800, 1600};
    // The levels are unevenly spaced, so uniform resampling must interpolate inside the wide
    // 100–400 interval.
    record.yPoints = {0, 100, 400};
    // The Cb and Cr tables differ from Y only by the base of 2 or 4, so a swapped table would show
    // in the expected values.
    record.sigmaY = makeTable(0);
    record.sigmaCb = makeTable(2);
    record.sigmaCr = makeTable(4);
    return record;
}

TEST(Noise4dLut, TableInterpolatesInsideAndUsesEndKnotsOutside)
{
    const Noise4dLutDatasetRecord record = makeRecord();
    // Worked case: 3750 K lies a quarter of the way from 3000 to 6000, and 1600 is the last
    // exposure knot. The first entry is then 0.75·100 + 0.25·1100 = 350.
    const struct {
        const char* behaviour;
        double cct, tint, asa;
        std::vector<double> curve;
    } cases[] = {
        {"a grid point gives its own curve", 3000, 0, 800, {0, 10, 20}},
        {"halfway on two axes averages four curves", 4500, 0, 1200, {550, 560, 570}},
        {"a quarter of the way weighs the lower knot three quarters", 3750, 0, 1600, {350, 360, 370}},
        {"below an axis takes its first knot", 1000, -5, 400, {0, 10, 20}},
        {"at or above an axis takes its last knot", 6000, 7, 3200, {1100, 1110, 1120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The buffer is pre-filled with -1 so that an entry left unwritten fails the comparison.
        std::vector<double> out(3, -1.0);
        evaluateTable4d(record.cctPoints, record.tintPoints, record.asaPoints, record.sigmaY, out.data(), c.cct, c.tint,
                        c.asa);
        EXPECT_THAT(out, Pointwise(DoubleNear(1e-9), c.curve));
    }
}

TEST(Noise4dLut, TablesOfCbAndCrOnlyWhenBothAreAsked)
{
    const Noise4dLutDatasetRecord record = makeRecord();
    std::vector<double> y(3), cb(3, -1.0), cr(3, -1.0);
    // Only the Cr pointer is null here, yet Cb stays at -1: the chroma curves are written only
    // when both pointers are given.
    evaluateNoise4dLutTables(record, y.data(), cb.data(), nullptr, 3000, 0, 800);
    EXPECT_THAT(y, ElementsAre(0, 10, 20));
    EXPECT_THAT(cb, ElementsAre(-1, -1, -1));
    evaluateNoise4dLutTables(record, y.data(), cb.data(), cr.data(), 3000, 0, 800);
    EXPECT_THAT(cb, ElementsAre(2, 12, 22));
    EXPECT_THAT(cr, ElementsAre(4, 14, 24));
}

TEST(Noise4dLut, CurvesAreSampledUniformlyOverTheLevels)
{
    const Noise4dLutDatasetRecord record = makeRecord();
    // 2 bits: four samples at levels 0, 133.3, 266.7 and 400.
    std::vector<double> y(4), cb(4), cr(4);
    // With 2 bits there are four samples. Level 133.3 lies 33.3 into the 100–400 interval, so it
    // gives 10 + 10·33.3/300. Level 266.7 lies 166.7 into that interval.
    sampleNoise4dLutCurves(2, record, y.data(), cb.data(), cr.data(), 3000, 0, 800);
    EXPECT_THAT(y, Pointwise(DoubleNear(1e-9),
                             std::vector<double>{0, 10 + 10 * 33.333333333 / 300, 10 + 10 * 166.666666667 / 300, 20}));
    EXPECT_THAT(cb, Pointwise(DoubleNear(1e-9),
                              std::vector<double>{2, 12 + 10 * 33.333333333 / 300, 12 + 10 * 166.666666667 / 300, 22}));
    EXPECT_DOUBLE_EQ(cr[3], 24);

    // With 16 bits there are 65536 samples. At 6000 K and 1600 the curve is 1100, 1110, 1120, and
    // the first and last samples land exactly on its end knots.
    std::vector<double> big(1 << 16);
    std::vector<double> bigCb(big.size()), bigCr(big.size());
    sampleNoise4dLutCurves(16, record, big.data(), bigCb.data(), bigCr.data(), 6000, 0, 1600);
    EXPECT_DOUBLE_EQ(big.front(), 1100);
    EXPECT_DOUBLE_EQ(big.back(), 1120);
}

TEST(Noise4dLut, ModelsWithFewerThanTwoLevelsOrMismatchedTablesAreRefused)
{
    // Each breaker makes the record inconsistent in its own way. They give: a single level; no
    // levels; a Cr table one entry short; one temperature knot more than the tables hold; and
    // empty axes with empty tables.
    const std::function<void(Noise4dLutDatasetRecord&)> breakers[] = {
        [](Noise4dLutDatasetRecord& r) {
            r.yPoints = {0};
            r.sigmaY.yCount = r.sigmaCb.yCount = r.sigmaCr.yCount = 1;
        },
        [](Noise4dLutDatasetRecord& r) { r.yPoints.clear(); },
        [](Noise4dLutDatasetRecord& r) { r.sigmaCr.values.pop_back(); },
        [](Noise4dLutDatasetRecord& r) { r.cctPoints.push_back(9000); },
        [](Noise4dLutDatasetRecord& r) {
            r.cctPoints.clear();
            r.sigmaY = r.sigmaCb = r.sigmaCr = Noise4dTable{};
        },
    };
    for (const auto& breakRecord : breakers) {
        Noise4dLutDatasetRecord record = makeRecord();
        breakRecord(record);
        std::vector<double> y(4), cb(4), cr(4);
        // The logging callback is cleared around the guarded call and the previous one is restored
        // afterwards, so later tests keep their callback.
        const LoggingCallback previous = setLoggingCallback(nullptr);
        const int code =
            executeGuarded([&] { sampleNoise4dLutCurves(2, record, y.data(), cb.data(), cr.data(), 3000, 0, 800); });
        setLoggingCallback(previous);
        // executeGuarded turns the refusal into a return code, which is 3 for every breaker.
        EXPECT_EQ(code, 3);
    }
}

} // namespace
} // namespace camera_image_core
