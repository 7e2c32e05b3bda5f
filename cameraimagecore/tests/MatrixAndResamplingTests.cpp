/*
 * Tests the 3x3 matrix helpers, white fractions and resampling utilities against hand-computed
 * values. Matrices are flat row-major arrays of nine doubles, and kIdentity and kSample are shared
 * inputs. Linear interpolation is also compared bit for bit with
 * TestSupport::scanningInterpolation over random knot sets that include repeated positions. Curve
 * repair is checked case by case from a table of inputs and repaired results.
 */
#include "ScanningInterpolation.h"
#include "math/cicMatrix3x3.h"
#include "math/cicResampling.h"
#include "math/cicWhiteFractions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <random>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Pointwise;

const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Determinant 2*12 - 1*(-1) = 25, so kSample is invertible.
const double kSample[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};

TEST(Matrix3x3, MultiplyByIdentityAndKnownProduct)
{
    double out[9];
    multiplyMatrix3x3(kSample, kIdentity, out);
    EXPECT_THAT(out, ElementsAreArray(kSample));
    multiplyMatrix3x3(kSample, kSample, out);
    // Row 0 of kSample squared is (2*2 + 1*0 + 0*1, 2*1 + 1*3, 1*1) = (4, 5, 1).
    EXPECT_THAT(out, ElementsAre(4, 5, 1, 1, 9, 7, 6, 1, 16));
    double inPlace[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
    // The output aliases the first input, and the product must still match, so no input element is
    // overwritten before it is read.
    multiplyMatrix3x3(inPlace, kSample, inPlace);
    EXPECT_THAT(inPlace, ElementsAre(4, 5, 1, 1, 9, 7, 6, 1, 16));

    double r, g, b;
    multiplyMatrix3x3Vector(kSample, &r, &g, &b, 1, 2, 3);
    // (2+2, 6+3, 1+12) = (4, 9, 13); the integer version with (1, -2, 3) gives (2-2, -6+3, 1+12) =
    // (0, -3, 13).
    EXPECT_THAT((std::vector<double>{r, g, b}), ElementsAre(4, 9, 13));

    const int32_t integer[9] = {2, 1, 0, 0, 3, 1, 1, 0, 4};
    int32_t i1, i2, i3;
    multiplyMatrix3x3Int(integer, 1, -2, 3, &i1, &i2, &i3);
    EXPECT_THAT((std::vector<int32_t>{i1, i2, i3}), ElementsAre(0, -3, 13));
}

TEST(Matrix3x3, InverseOfIdentityRegularAndSingular)
{
    double inverse[9];
    bool ok = false;
    invertMatrix3x3(kIdentity, inverse, &ok);
    EXPECT_TRUE(ok);
    EXPECT_THAT(inverse, ElementsAreArray(kIdentity));

    invertMatrix3x3(kSample, inverse, &ok);
    EXPECT_TRUE(ok);
    double product[9];
    multiplyMatrix3x3(kSample, inverse, product);
    EXPECT_THAT(product, Pointwise(DoubleNear(1e-14), kIdentity));

    // Row 1 is twice row 0, so the determinant is 0. ok must be false, and the output must keep
    // its 7s.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    double untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    invertMatrix3x3(singular, untouched, &ok);
    EXPECT_FALSE(ok);
    EXPECT_THAT(untouched, ElementsAre(7, 7, 7, 7, 7, 7, 7, 7, 7));
}

// Row sums of the first case are 4, 1 and 1, so every entry is divided by 4. In the negative case
// the sums are -2, 2 and 0, so the divisor is 2. In the no-positive case the sums are -1, -2 and
// 0, so the matrix is copied.
TEST(Matrix3x3, NormalizeRowsByTheLargestPositiveRowSum)
{
    const struct {
        const char* behaviour;
        double m[9];
        double expected[9];
    } cases[] = {
        {"divided by the largest row sum", {2, 1, 1, 0, 1, 0, 1, 1, 0}, {0.5, 0.25, 0.25, 0, 0.25, 0, 0.25, 0.25, 0}},
        {"a largest sum of exactly one is copied",
         {0.5, 0.5, 0, 0.2, 0.2, 0.2, 0, 0, 1},
         {0.5, 0.5, 0, 0.2, 0.2, 0.2, 0, 0, 1}},
        {"negative rows only count as zero",
         {-1, -1, 0, 0.5, 0.5, 1, 0, 0, 0},
         {-0.5, -0.5, 0, 0.25, 0.25, 0.5, 0, 0, 0}},
        {"without a positive row sum it is copied, not divided by zero",
         {-1, 0, 0, 0, -2, 0, 1, -1, 0},
         {-1, 0, 0, 0, -2, 0, 1, -1, 0}},
        {"an all-zero matrix stays zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        double out[9];
        normalizeMatrixRows(c.m, out);
        EXPECT_THAT(out, ElementsAreArray(c.expected));
    }
}

TEST(Matrix3x3, RoundToIntHalvesAwayFromZero)
{
    const double m[9] = {0.5, -0.5, 1.49, -1.5, 2.5, 0, 0.25, -0.25, 1};
    int32_t out[9];
    roundMatrix3x3ToInt(m, out, 1);
    EXPECT_THAT(out, ElementsAre(1, -1, 1, -2, 3, 0, 0, 0, 1));
    roundMatrix3x3ToInt(m, out, 4096);
    EXPECT_THAT(out, ElementsAre(2048, -2048, 6103, -6144, 10240, 0, 1024, -1024, 4096));
}

TEST(Matrix3x3, CopyDiagonalAndCubeCopy)
{
    double copy[9];
    copyMatrix3x3(kSample, copy);
    EXPECT_THAT(copy, ElementsAreArray(kSample));
    const double v[3] = {2, 3, 4};
    double diagonal[9];
    diagonalMatrix3x3(v, diagonal);
    EXPECT_THAT(diagonal, ElementsAre(2, 0, 0, 0, 3, 0, 0, 0, 4));

    std::vector<uint16_t> cube(3 * 27);
    for (size_t i = 0; i < cube.size(); ++i) {
        // Distinct values i*7 make any misplaced or missing element visible after the copy of 3*27
        // = 81 values.
        cube[i] = static_cast<uint16_t>(i * 7);
    }
    std::vector<uint16_t> target(cube.size());
    copyLut3dTable(cube.data(), target.data(), 3);
    EXPECT_EQ(target, cube);
}

// Saturation 1 must return the matrix unchanged, and saturation 0 must make every row equal to the
// weights.
TEST(Matrix3x3, SaturationKeepsTheMatrixAtOneAndGivesTheLumaRowAtZero)
{
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    double out[9];
    saturationMatrix(kSample, weights, out, 1.0);
    EXPECT_THAT(out, ElementsAreArray(kSample));
    saturationMatrix(kIdentity, weights, out, 0.0);
    EXPECT_THAT(out, ElementsAre(0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722));
}

TEST(WhiteFractions, EqualGainsGiveThirds)
{
    double r = 0, b = 0;
    gainsToWhiteFractions(&r, &b, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(r, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(b, 1.0 / 3.0);
    // The fractions follow inverse gains: red = (1/2)/(1/2 + 1 + 1/0.5) = 0.5/3.5 and blue =
    // 2/3.5.
    gainsToWhiteFractions(&r, &b, 2.0, 0.5);
    EXPECT_DOUBLE_EQ(r, 0.5 / 3.5);
    EXPECT_DOUBLE_EQ(b, 2.0 / 3.5);
}

// With interval [1, 3], the ends give the unit weights, and the midpoint 2 gives 0.5, 0.5, 0.25,
// -0.25.
TEST(Resampling, HermiteBasisAtTheEndsAndMiddle)
{
    double basis[4];
    hermiteBasis(basis, 1.0, 1.0, 3.0);
    EXPECT_THAT(basis, ElementsAre(1, 0, 0, 0));
    hermiteBasis(basis, 3.0, 1.0, 3.0);
    EXPECT_THAT(basis, ElementsAre(0, 1, 0, -0.0));
    hermiteBasis(basis, 2.0, 1.0, 3.0);
    EXPECT_THAT(basis, ElementsAre(0.5, 0.5, 0.25, -0.25));
}

TEST(Resampling, AlmostEqualWithinUlps)
{
    // 1 + DBL_EPSILON is one ulp above 1.0; 1 + 4*DBL_EPSILON is four ulps away, so it passes only
    // with a tolerance of 4.
    EXPECT_TRUE(isAlmostEqual(1, 1.0, 1.0 + DBL_EPSILON));
    EXPECT_FALSE(isAlmostEqual(1, 1.0, 1.0 + 4 * DBL_EPSILON));
    EXPECT_TRUE(isAlmostEqual(4, 1.0, 1.0 + 4 * DBL_EPSILON));
    EXPECT_TRUE(isAlmostEqual(0, 0.0, 0.0));
}

TEST(Resampling, LinearInterpolationIsZeroOutsideAndExactAtKnots)
{
    const double x[] = {0.0, 1.0, 3.0};
    const double y[] = {10.0, 20.0, 0.0};
    const double queries[] = {-0.1, 0.0, 0.5, 1.0, 2.0, 3.0, 3.1};
    double out[7];
    // Queries outside [0, 3] give 0. 0.5 lies halfway from 10 to 20, giving 15, and 2 lies halfway
    // from 20 to 0, giving 10.
    interpolateLinear(3, x, y, 7, queries, out);
    EXPECT_THAT(out, ElementsAre(0.0, 10.0, 15.0, 20.0, 10.0, 0.0, 0.0));

    // A single knot gives its value at itself: the slot is written, not left as it was.
    const double singleX[] = {2.0};
    const double singleY[] = {7.0};
    double single[3] = {-5.0, -5.0, -5.0};
    const double singleQueries[] = {2.0, 3.0, 1.0};
    interpolateLinear(1, singleX, singleY, 3, singleQueries, single);
    EXPECT_THAT(single, ElementsAre(7.0, 0.0, 0.0));
}

TEST(Resampling, LinearInterpolationMatchesTheScanBitForBit)
{
    // The fixed seed makes every run see the same knots and queries.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.0, 3.0);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    for (int knotCount : {2, 3, 17, 1000}) {
        SCOPED_TRACE(knotCount);
        std::vector<double> x(static_cast<size_t>(knotCount));
        std::vector<double> y(x.size());
        double position = value(random);
        for (size_t k = 0; k < x.size(); ++k) {
            // Every fifth knot repeats its predecessor's position.
            position += k % 5 == 4 ? 0.0 : step(random);
            x[k] = position;
            y[k] = value(random);
        }
        std::vector<double> queries = x;
        for (int i = 0; i < 4 * knotCount; ++i) {
            // 4n points at (i + 0.5)/(4n) of the span from one unit before the first knot to one
            // unit after the last, so both outside regions are hit.
            queries.push_back(x.front() - 1.0 + (x.back() - x.front() + 2.0) * (i + 0.5) / (4 * knotCount));
        }
        // Shuffling makes the queries unsorted, so neither implementation can rely on query order.
        std::shuffle(queries.begin(), queries.end(), random);
        // Different fill values make a slot that one side leaves unwritten show up as a mismatch.
        std::vector<double> expected(queries.size(), -1.0);
        std::vector<double> actual(queries.size(), -2.0);
        const int count = static_cast<int>(queries.size());
        TestSupport::scanningInterpolation(knotCount, x.data(), y.data(), count, queries.data(), expected.data());
        interpolateLinear(knotCount, x.data(), y.data(), count, queries.data(), actual.data());
        for (size_t q = 0; q < queries.size(); ++q) {
            // memcmp compares bit patterns, so a last-bit rounding difference or -0.0 against 0.0
            // fails where == would not.
            ASSERT_EQ(std::memcmp(&actual[q], &expected[q], sizeof(double)), 0)
                << "query " << queries[q] << ": " << actual[q] << " vs " << expected[q];
        }
    }
}

TEST(Resampling, CurveRepairStretchesTheRisingPart)
{
    const struct {
        const char* behaviour;
        std::vector<double> curve;
        std::vector<double> repaired;
    } cases[] = {
        {"a curve without a positive sample is unchanged", {0.0, -1.0, -0.5, 0.0}, {0.0, -1.0, -0.5, 0.0}},
        {"a falling curve is unchanged", {3.0, 2.0, 1.0}, {3.0, 2.0, 1.0}},
        {"the stretch from the first positive to the last rise is spread out, the tail kept",
         {0.0, 0.5, 1.0, 2.0, 1.5, 1.8},
         {2.0, 2.0, 1.5, 1.5, 1.5, 1.8}},
        // The last rise is the final sample: its source lies past the end, so it keeps its value.
        {"a curve rising to its final sample is never read past its end", {0.0, 1.0, 2.0, 3.0}, {3.0, 3.0, 3.0, 3.0}},
        {"a curve rising to its end keeps the final value",
         {0.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
         {3.0, 3.0, 4.0, 5.0, 5.0, 6.0, 6.0, 6.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        std::vector<double> curve = c.curve; // exactly sized: a read past the end is caught
        // Repairs the curve in place over exactly curve.size() samples; each case lists the whole
        // expected result.
        makeCurveMonotonic(curve.data(), curve.size());
        EXPECT_EQ(curve, c.repaired);
    }
}

} // namespace
} // namespace camera_image_core
