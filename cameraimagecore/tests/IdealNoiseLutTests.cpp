/*
 * Checks computeIdealNoiseLut on ramps and constant tables. With no parameter sets it returns its
 * input unchanged; it refuses bad sizes and positions with ErrorCodeIllegalValue and a fixed
 * message; otherwise it blends each code toward a target line through the sets' positions, using a
 * weight for each code. Each set reads as weight, position and target value, as the traces below
 * show. A last test checks that replaceElements writes an inclusive index range only when the
 * values fit it, and leaves the vector alone when it refuses.
 */
#include "ExpectCicSignal.h"
#include "cicVectorUtils.h"
#include "quor3Camera/cicIdealNoiseLut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace camera_image_core {
namespace {

constexpr size_t kFullLut = 65536;
constexpr char kPositionsRefused[] = "Ideal noise lut positions must increase within 0 to 65535!";

// A strictly increasing, nonzero ramp from 1.0 at code 0 to 7.5535 at code 65535, so an unchanged
// entry is easy to tell from a changed one.
std::vector<double> rampLut(size_t size)
{
    std::vector<double> lut(size);
    for (size_t i = 0; i < size; ++i) {
        lut[i] = 1.0 + 0.0001 * static_cast<double>(i);
    }
    return lut;
}

TEST(IdealNoiseLut, ZeroSetsReturnTheInputWhateverItsLength)
{
    // With no sets, even a 4096-entry table comes back unchanged; the full-size requirement
    // applies only when sets are given.
    for (const size_t size : {kFullLut, size_t{4096}}) {
        const std::vector<double> lut = rampLut(size);
        EXPECT_EQ(computeIdealNoiseLut(lut, nullptr, 0), lut) << size;
    }
}

TEST(IdealNoiseLut, RefusesBadInputBeforeAnyWork)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        size_t size;
        std::vector<IdealNoiseLutParams> sets;
        const char* message;
    };
    // Positions must rise strictly within 0 to 65535. Negative, past 65535, NaN, falling and
    // repeated positions all get the same message.
    const Case cases[] = {
        {"short lut",
         4096,
         {{0.5, 100.0, 1.0}},
         "Currently only full 16 Bit noise luts are supported by the ideal noise lut!"},
        {"negative position", kFullLut, {{0.5, -1.0, 1.0}}, kPositionsRefused},
        {"position past the last code", kFullLut, {{0.5, 100.0, 1.0}, {0.5, 65535.5, 1.0}}, kPositionsRefused},
        {"NaN position", kFullLut, {{0.5, 100.0, 1.0}, {0.5, nan, 1.0}}, kPositionsRefused},
        {"decreasing positions", kFullLut, {{0.5, 2000.0, 1.0}, {0.5, 1000.0, 1.0}}, kPositionsRefused},
        {"repeated position", kFullLut, {{0.5, 1000.0, 1.0}, {0.5, 1000.0, 1.0}}, kPositionsRefused},
    };
    const std::vector<double> lut = rampLut(kFullLut);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> input = rampLut(c.size);
        TestSupport::expectCicSignal(
            [&] { computeIdealNoiseLut(input, c.sets.data(), static_cast<unsigned>(c.sets.size())); },
            ErrorCodeIllegalValue, c.message);
    }
    // A null set pointer with a count of one has its own message.
    TestSupport::expectCicSignal([&] { computeIdealNoiseLut(lut, nullptr, 1); }, ErrorCodeIllegalValue,
                                 "No parameter sets given for the ideal noise lut!");
}

// A set at 0 gets only the appended end knot (half its weight, 65535, 0): no interior knot, so the
// target is the line between the two blended values and the weight a smoothstep between the knots.
TEST(IdealNoiseLut, OneSetAtZeroBlendsTowardsTheLineToTheAppendedEnd)
{
    const std::vector<double> lut = rampLut(kFullLut);
    const IdealNoiseLutParams set{0.8, 0.0, 2.0};
    const std::vector<double> result = computeIdealNoiseLut(lut, &set, 1);
    ASSERT_EQ(result.size(), kFullLut);

    // Weight 0.8 at code 0 blends the ramp's 1.0 with the value 2.0: 0.2 + 1.6 = 1.8.
    const double start = 0.2 * lut[0] + 0.8 * 2.0;
    // The end knot has half the weight, 0.4, and the value 0, which leaves 0.6 of the ramp's
    // 7.5535.
    const double end = 0.6 * lut[65535];
    for (const size_t i : {size_t{0}, size_t{1}, size_t{1000}, size_t{32768}, size_t{50000}, size_t{65535}}) {
        const double t = static_cast<double>(i) / 65535.0;
        const double target = start + (end - start) * t;
        // A smoothstep from the first knot's 0.8 to the end knot's 0.4. At t = 0.5 the step is
        // 0.5, so alpha is 0.6.
        const double alpha = 0.8 + (0.4 - 0.8) * (3.0 * t * t - 2.0 * t * t * t);
        EXPECT_NEAR(result[i], (1.0 - alpha) * lut[i] + alpha * target, 1e-12) << i;
    }
}

TEST(IdealNoiseLut, ZeroEntriesBelowTheFirstSetStayZero)
{
    std::vector<double> lut(kFullLut, 5.0);
    for (size_t i = 0; i < 100; ++i) {
        lut[i] = 0.0;
    }
    lut[50] = 2.0;
    // The first set sits at code 100, so every zero entry tested lies below it.
    const IdealNoiseLutParams sets[] = {{1.0, 100.0, 3.0}, {1.0, 30000.0, 4.0}};
    const std::vector<double> result = computeIdealNoiseLut(lut, sets, 2);
    for (size_t i = 0; i < 100; ++i) {
        if (i != 50) {
            ASSERT_EQ(result[i], 0.0) << i;
        }
    }
    EXPECT_NE(result[50], 0.0);
    EXPECT_NE(result[100], 0.0);
    // The input lut is left untouched; the result is a separate vector.
    EXPECT_EQ(lut[0], 0.0);
}

// Full weight everywhere makes the result the target itself. The corner at 1000 is rounded over
// three eighths of the smaller gap (1000) on either side: codes 625 to 1375.
TEST(IdealNoiseLut, CornerIsRoundedOverThreeEighthsOfTheSmallerGap)
{
    // A constant lut of 10 with every weight at 1 makes the result equal to the target, so the lut
    // never shows.
    const std::vector<double> lut(kFullLut, 10.0);
    const IdealNoiseLutParams sets[] = {{1.0, 0.0, 0.0}, {1.0, 1000.0, 8.0}, {1.0, 65535.0, 2.0}};
    const std::vector<double> result = computeIdealNoiseLut(lut, sets, 3);

    // The unrounded target runs straight from 0 at code 0 up to 8 at code 1000, then down to 2 at
    // code 65535.
    auto line = [](double i) { return i <= 1000.0 ? 8.0 * i / 1000.0 : 8.0 - 6.0 * (i - 1000.0) / 64535.0; };
    const double lo = 625.0;
    const double hi = 1375.0;
    const double width = hi - lo;
    const double yl = line(lo);
    const double yh = line(hi);
    // sl and sh come out as the slopes of the two segments, 8/1000 and -6/64535, taken from the
    // window's ends.
    const double sl = (8.0 - yl) / 375.0;
    const double sh = (yh - 8.0) / 375.0;
    // A cubic Hermite over the window that meets each line with the line's value and slope at 625
    // and at 1375.
    auto cubic = [&](double v) {
        const double t = (v - lo) / width;
        const double u = 1.0 - t;
        return (1.0 + 2.0 * t) * u * u * yl + (3.0 - 2.0 * t) * t * t * yh + width * t * u * u * sl -
               width * t * t * u * sh;
    };
    for (const double i : {0.0, 300.0, 624.0, 1376.0, 40000.0, 65535.0}) {
        EXPECT_NEAR(result[static_cast<size_t>(i)], line(i), 1e-12) << i;
    }
    for (const double i : {625.0, 700.0, 999.0, 1000.0, 1001.0, 1200.0, 1375.0}) {
        EXPECT_NEAR(result[static_cast<size_t>(i)], cubic(i), 1e-12) << i;
    }
    // Rounding lowers the peak: the cubic at code 1000 is about 7.24.
    EXPECT_LT(result[1000], 8.0);
}

TEST(VectorUtils, ReplaceElementsNeedsAMatchingRangeWithinTheVector)
{
    std::vector<double> target = {0.0, 1.0, 2.0, 3.0};
    // The range 1 to 2 is inclusive and takes exactly two values.
    replaceElements(target, 1, 2, {7.0, 8.0});
    EXPECT_EQ(target, (std::vector<double>{0.0, 7.0, 8.0, 3.0}));

    struct Case {
        const char* name;
        int64_t first;
        int64_t last;
        std::vector<double> values;
    };
    const Case refused[] = {
        {"too few values", 0, 2, {1.0, 2.0}},
        {"too many values", 0, 0, {1.0, 2.0}},
        {"range past the end", 3, 4, {1.0, 2.0}},
        {"range before the start", -1, 0, {1.0, 2.0}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        TestSupport::expectCicSignal([&] { replaceElements(target, c.first, c.last, c.values); }, ErrorCodeIllegalValue,
                                     "Replace sekected elements of vector: improper parameters");
        // Each refused call leaves the earlier replacement in place.
        EXPECT_EQ(target, (std::vector<double>{0.0, 7.0, 8.0, 3.0}));
    }
}

} // namespace
} // namespace camera_image_core
