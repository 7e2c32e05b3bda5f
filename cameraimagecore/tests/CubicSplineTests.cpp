/*
 * Tests a Hermite cubic spline built from knot positions, values and slopes. The flag of each
 * setter chooses whether the coefficients are refreshed at once or only when updateCoefficients or
 * update is called. Between knots the value follows the Hermite segment, and beyond either end it
 * holds that end's value. Knot indices outside the spline raise CicSignal before anything changes.
 */
#include "error/cicExceptions.h"
#include "math/cicCubicSpline.h"

#include <gtest/gtest.h>

#include <new>

namespace camera_image_core {
namespace {

// Knots (0, 0, slope 0) and (1, 1, slope 0): the smoothstep 3t^2 - 2t^3 in between.
CubicSpline smoothstep()
{
    CubicSpline spline(2);
    spline.setX(0, false, 0.0);
    spline.setX(1, false, 1.0);
    spline.setY(0, false, 0.0);
    spline.setY(1, false, 1.0);
    spline.setSlope(0, false, 0.0);
    spline.setSlope(1, false, 0.0);
    spline.updateCoefficients();
    return spline;
}

TEST(CubicSpline, OneKnotIsConstantEverywhere)
{
    // One knot leaves no interval, so every input gets the knot's value, and its slope of 7 is
    // never used.
    CubicSpline spline(1);
    spline.setX(0, true, 0.5);
    spline.setY(0, true, 0.3);
    spline.setSlope(0, true, 7.0);
    for (const double v : {-10.0, 0.5, 0.6, 10.0}) {
        EXPECT_EQ(spline.evaluate(v), 0.3) << v;
    }
}

TEST(CubicSpline, HermiteSegmentsBetweenKnotsFlatBeyondBothEnds)
{
    CubicSpline spline(3);
    const double xs[] = {0.0, 1.0, 3.0};
    const double ys[] = {1.0, 2.0, 0.0};
    for (int k = 0; k < 3; ++k) {
        spline.setX(k, false, xs[k]);
        spline.setY(k, false, ys[k]);
        spline.setSlope(k, false, 0.0);
    }
    spline.updateCoefficients();
    EXPECT_EQ(spline.evaluate(-1.0), 1.0);
    EXPECT_EQ(spline.evaluate(0.0), 1.0);
    EXPECT_DOUBLE_EQ(spline.evaluate(1.0), 2.0);
    EXPECT_EQ(spline.evaluate(3.0), 0.0);
    EXPECT_EQ(spline.evaluate(99.0), 0.0);
    // smoothstep(0.5) = 3/4 - 2/8 = 0.5, so 1 to 2 over width 1 gives 1.5, and 2 to 0 over width 2
    // gives 2 - 2 * 0.5 = 1.
    EXPECT_DOUBLE_EQ(spline.evaluate(0.5), 1.5); // 1 + smoothstep(0.5)
    EXPECT_DOUBLE_EQ(spline.evaluate(2.0), 1.0); // 2 - 2 * smoothstep(0.5)
    // 3 * 0.0625 - 2 * 0.015625 = 0.1875 - 0.03125 = 0.15625.
    EXPECT_DOUBLE_EQ(smoothstep().evaluate(0.25), 0.15625);
}

TEST(CubicSpline, KnotIndexOutsideTheKnotsIsRefusedBeforeAnyChange)
{
    CubicSpline spline = smoothstep();
    for (const int k : {-1, 2}) {
        try {
            spline.setX(k, true, 5.0);
            FAIL() << "no signal for knot " << k;
        } catch (const CicSignal& signal) {
            EXPECT_EQ(signal.getCode(), 1);
            EXPECT_STREQ(signal.getMessage(), "illegal knot index");
        }
        EXPECT_THROW(spline.setY(k, true, 5.0), CicSignal);
        EXPECT_THROW(spline.setSlope(k, true, 5.0), CicSignal);
        EXPECT_THROW(spline.blendY(k, true, 5.0, 0.5), CicSignal);
        EXPECT_THROW(spline.blendSlope(k, true, 5.0, 0.5), CicSignal);
        EXPECT_THROW(spline.linearizeInterval(k), CicSignal);
        EXPECT_THROW(spline.update(k), CicSignal);
    }
    EXPECT_DOUBLE_EQ(spline.evaluate(0.25), 0.15625);
    // These three accept indices outside the knots without a signal, and the unchanged value below
    // shows they altered nothing.
    spline.flattenInterval(5);
    spline.updateAround(-3);
    spline.updateInterval(1);
    EXPECT_DOUBLE_EQ(spline.evaluate(0.25), 0.15625);
}

TEST(CubicSpline, CoefficientsChangeOnlyWhenAsked)
{
    CubicSpline spline = smoothstep();
    spline.setY(1, false, 2.0);
    // Knot 1 is now 2, but its flag was false, so the old coefficients still give smoothstep(0.5)
    // = 0.5.
    EXPECT_DOUBLE_EQ(spline.evaluate(0.5), 0.5);
    spline.update(0); // knot 0 of two: interval 0 only
    // Once refreshed, the segment gives 2 * smoothstep(0.5) = 1.
    EXPECT_DOUBLE_EQ(spline.evaluate(0.5), 1.0);
    spline.setSlope(0, true, 1.0);
    EXPECT_NE(spline.evaluate(0.5), 1.0);
}

TEST(CubicSpline, BlendWeightsOldAgainstNew)
{
    CubicSpline spline = smoothstep();
    // The weight falls on the old value: 1.0 keeps y = 1, 0.0 takes the new 3, and then 0.25 * 3 +
    // 0.75 * 1 = 1.5; inputs past the last knot return its value.
    spline.blendY(1, true, 3.0, 1.0);
    EXPECT_EQ(spline.evaluate(5.0), 1.0);
    spline.blendY(1, true, 3.0, 0.0);
    EXPECT_EQ(spline.evaluate(5.0), 3.0);
    spline.blendY(1, true, 1.0, 0.25);
    EXPECT_EQ(spline.evaluate(5.0), 1.5);
    spline.blendSlope(0, true, 4.0, 0.5); // slope 2 at knot 0
    // Old slope 0 and new slope 4 at weight 0.5 give 2, so just right of knot 0 the value is about
    // 2 * 1e-6.
    EXPECT_NEAR(spline.evaluate(1e-6), 2e-6, 1e-10);
}

TEST(CubicSpline, LinearizeAndFlattenAnInterval)
{
    CubicSpline spline = smoothstep();
    spline.setSlope(0, false, 0.5);
    spline.linearizeInterval(0);
    // 0.25 is knot 0's value 0 plus its slope 0.5 times the distance 0.5.
    EXPECT_DOUBLE_EQ(spline.evaluate(0.5), 0.25);
    spline.flattenInterval(0);
    // After flattening, the interval holds knot 0's value, 0.
    EXPECT_EQ(spline.evaluate(0.5), 0.0);
}

TEST(CubicSpline, CopiesAreIndependentAndNegativeCountsAreRefused)
{
    const CubicSpline original = smoothstep();
    CubicSpline copy(original);
    copy.setY(1, true, 4.0);
    EXPECT_DOUBLE_EQ(original.evaluate(0.5), 0.5);
    EXPECT_DOUBLE_EQ(copy.evaluate(0.5), 2.0);
    // A negative count is refused with the exception array new raises for a negative length; a
    // count of 0 makes a spline that evaluates to 0.
    EXPECT_THROW(CubicSpline(-1), std::bad_array_new_length);
    EXPECT_EQ(CubicSpline(0).evaluate(1.0), 0.0);
}

} // namespace
} // namespace camera_image_core
