/*
 * Checks the tone and display curves by evaluating them at their knots, estimating slopes from a
 * forward difference and comparing full samplings taken before and after a change. The helpers at
 * the top are shared by every test: expectThroughKnots checks values to 1e-12, slopeAt gives
 * one-sided derivatives, and sampled gives a fingerprint of a whole curve. Refused controls are
 * checked in two ways. Setters must raise a CicSignal and leave the curve unchanged. Constructors
 * must write exactly one error line to the captured log and fall back to the reset curve.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "lutFunc/cicEvfBoost.h"
#include "lutFunc/cicQuor2ToneMapCurve.h"
#include "lutFunc/cicSharedDisplayCurves.h"
#include "lutFunc/cicTolmToneMapCurve.h"
#include "lutFunc/cicVideoCurve.h"
#include "lutFunc/cicZentaNormToneMapCurve.h"
#include "lutFunc/cicZentaToneMapCurve.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace camera_image_core {
namespace {

// Step of the forward difference in slopeAt; expected slopes are compared to 1e-5, so this step's
// truncation error must stay below that.
constexpr double kSlopeStep = 1e-7;

// An expected point of a curve: input x and output y.
struct Knot {
    double x;
    double y;
};

// The curve at 257 positions over [0, 1], to compare before and after a refused change.
std::vector<double> sampled(const LutFunc& curve)
{
    std::vector<double> values(257);
    curve.sample(static_cast<int>(values.size()), values.data());
    return values;
}

// One-sided estimate (f(x + 1e-7) − f(x)) / 1e-7, so at a knot it gives the slope just to the
// right of it.
double slopeAt(const LutFunc& curve, double x)
{
    return (curve.evaluate(x + kSlopeStep) - curve.evaluate(x)) / kSlopeStep;
}

void expectThroughKnots(const LutFunc& curve, const std::vector<Knot>& knots, const char* name)
{
    for (const Knot& k : knots) {
        EXPECT_NEAR(curve.evaluate(k.x), k.y, 1e-12) << name << " at " << k.x;
    }
}

// A CicSignal with code 3 and the given message, or a failure.
template <typename Action>
void expectIllegalValue(Action&& action, const char* message)
{
    TestSupport::expectCicSignal(std::forward<Action>(action), 3, message);
}

TEST(ZentaToneMapCurve, NeutralControlsGiveTheResetKnots)
{
    const ZentaToneMapCurve curve(0.5, 0.5);
    expectThroughKnots(curve, {{0.0, 0.0}, {0.256, 0.17}, {0.391, 0.4}, {0.57, 0.737}, {0.65, 0.868}, {1.0, 1.0}},
                       "reset");
    EXPECT_EQ(curve.evaluate(0.0), 0.0);
    EXPECT_EQ(curve.evaluate(1.0), 1.0);
    // At the reset knots the curve leaves 0 with slope 0.366 and is steepest, 1.946, at the mid
    // knot 0.391.
    EXPECT_NEAR(slopeAt(curve, 0.0), 0.366, 1e-5);
    EXPECT_NEAR(slopeAt(curve, 0.391), 1.946, 1e-5);
}

TEST(ZentaToneMapCurve, FullKneeHoldsOneFromTheFifthKnotAfterAStraightInterval)
{
    const ZentaToneMapCurve curve(0.5, 0.0);
    EXPECT_NEAR(curve.evaluate(0.57), 0.95, 1e-12);
    // From 0.65 on, including 1.5 beyond the input range, the full knee gives exactly 1.
    for (const double x : {0.65, 0.7, 0.9, 1.0, 1.5}) {
        EXPECT_EQ(curve.evaluate(x), 1.0) << x;
    }
    // Interval 3 is the line 0.95 + 2 (x - 0.57), clamped at 1.
    for (const double x : {0.575, 0.58, 0.59}) {
        EXPECT_NEAR(curve.evaluate(x), 0.95 + 2.0 * (x - 0.57), 1e-12) << x;
    }
}

TEST(ZentaToneMapCurve, ControlsBlendTheKnotsTowardsTheirTargets)
{
    // Knee 0.25: weight 0.5 between the reset knots and the full-knee targets.
    const ZentaToneMapCurve knee(0.5, 0.25);
    expectThroughKnots(knee, {{0.57, 0.5 * 0.95 + 0.5 * 0.737}, {0.65, 0.5 * 1.0 + 0.5 * 0.868}}, "knee 0.25");
    EXPECT_NEAR(slopeAt(knee, 0.57), 0.5 * 2.0 + 0.5 * 1.833, 1e-5);

    // Knee 1: the soft knee's targets.
    const ZentaToneMapCurve softKnee(0.5, 1.0);
    expectThroughKnots(softKnee, {{0.57, 0.625}, {0.65, 0.705}}, "knee 1");
    EXPECT_NEAR(slopeAt(softKnee, 0.256), 1.204, 1e-5);

    // Black gamma 1: the lifted black, including knot 2 (weight 0 above 0.8).
    const ZentaToneMapCurve lifted(1.0, 0.5);
    expectThroughKnots(lifted, {{0.256, 0.31}, {0.391, 0.47}}, "black gamma 1");
    EXPECT_NEAR(slopeAt(lifted, 0.0), 1.386, 1e-5);
    EXPECT_NEAR(slopeAt(lifted, 0.256), 0.682, 1e-5);
    EXPECT_NEAR(slopeAt(lifted, 0.391), 1.396, 1e-5);

    // Black gamma 0: the crushed black.
    const ZentaToneMapCurve crushed(0.0, 0.5);
    expectThroughKnots(crushed, {{0.256, 0.033}, {0.391, 0.4}}, "black gamma 0");
    // A crushed black starts flat: slope 0 at the origin against 0.366 at reset.
    EXPECT_NEAR(slopeAt(crushed, 0.0), 0.0, 1e-5);
}

TEST(ZentaToneMapCurve, IllegalControlsAreRefusedBeforeAnyChange)
{
    ZentaToneMapCurve curve(0.3, 0.7);
    const std::vector<double> before = sampled(curve);
    // Both black gamma 1.2 and knee −0.1 are out of range here, yet the black gamma message comes
    // first, so black gamma is checked before the knee.
    expectIllegalValue([&] { curve.setBlackGammaKnee(1.2, 0.5); }, "Illegal value for black gamma");
    expectIllegalValue([&] { curve.setBlackGammaKnee(-0.1, -0.1); }, "Illegal value for black gamma");
    expectIllegalValue([&] { curve.setBlackGammaKnee(0.5, -0.1); }, "Illegal value for knee point");
    // A NaN knee is refused as well, not passed into the knots.
    expectIllegalValue([&] { curve.setBlackGammaKnee(0.5, std::nan("")); }, "Illegal value for knee point");
    // Comparing all 257 samples proves that none of the four refused calls changed any knot.
    EXPECT_EQ(sampled(curve), before);
}

TEST(ZentaToneMapCurve, ConstructorLogsAnIllegalControlAndKeepsTheResetCurve)
{
    TestSupport::CapturedCicLog log;
    const ZentaToneMapCurve curve(1.2, 0.5);
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 is a prefix test: the line must start with the source file name.
    EXPECT_EQ(log.lines()[0].rfind("lutFunc/cicZentaToneMapCurve.cpp:", 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(" ERROR: Illegal value for black gamma"), std::string::npos) << log.lines()[0];
    // The refused 1.2 leaves the curve equal to the neutral (0.5, 0.5) curve, not to a clamped
    // black gamma of 1.
    EXPECT_EQ(sampled(curve), sampled(ZentaToneMapCurve(0.5, 0.5)));
}

TEST(Quor2ToneMapCurve, CompressionIsHowFarTheControlsLieBelowNeutral)
{
    // Compression adds how far each control lies below 0.5: (0.2, 0.3) gives 0.3 + 0.2 = 0.5,
    // (0.9, 0.1) gives 0 + 0.4, and controls at or above 0.5 give 0.
    EXPECT_DOUBLE_EQ(Quor2ToneMapCurve(0.2, 0.3).getCompression(), 0.5);
    EXPECT_EQ(Quor2ToneMapCurve(0.5, 0.5).getCompression(), 0.0);
    EXPECT_EQ(Quor2ToneMapCurve(0.9, 0.8).getCompression(), 0.0);
    EXPECT_DOUBLE_EQ(Quor2ToneMapCurve(0.9, 0.1).getCompression(), 0.4);
}

TEST(Quor2ToneMapCurve, KnotsFollowTheControls)
{
    expectThroughKnots(
        Quor2ToneMapCurve(0.5, 0.5),
        {{0.0, 0.0}, {0.14, 0.04}, {0.256, 0.159}, {0.391, 0.4}, {0.57, 0.737}, {0.65, 0.868}, {1.0, 1.0}}, "reset");
    const Quor2ToneMapCurve fullKnee(0.5, 0.0);
    EXPECT_NEAR(fullKnee.evaluate(0.57), 0.95, 1e-12);
    for (const double x : {0.65, 0.8, 1.0}) {
        EXPECT_EQ(fullKnee.evaluate(x), 1.0) << x;
    }
    // Just past the knot at 0.57 the full knee rises with slope 2: 0.95 + 2·0.01 = 0.97.
    EXPECT_NEAR(fullKnee.evaluate(0.58), 0.95 + 2.0 * 0.01, 1e-12);
    expectThroughKnots(Quor2ToneMapCurve(0.0, 1.0), {{0.14, 0.008}, {0.256, 0.033}, {0.57, 0.625}, {0.65, 0.705}},
                       "crushed black, soft knee");
    const Quor2ToneMapCurve lifted(1.0, 0.5);
    expectThroughKnots(lifted, {{0.14, 0.115}, {0.256, 0.25}, {0.391, 0.45}}, "lifted black");
    EXPECT_NEAR(slopeAt(lifted, 0.0), 0.4, 1e-5);
}

TEST(Quor2ToneMapCurve, IllegalControlsAreRefusedAndLogged)
{
    Quor2ToneMapCurve curve(0.2, 0.3);
    const std::vector<double> before = sampled(curve);
    expectIllegalValue([&] { curve.setBlackGammaKnee(1.2, 0.5); }, "Illegal value for black gamma");
    expectIllegalValue([&] { curve.setBlackGammaKnee(0.5, 1.1); }, "Illegal value for knee point");
    EXPECT_EQ(sampled(curve), before);
    // The refused calls also leave the compression at its constructed 0.5.
    EXPECT_DOUBLE_EQ(curve.getCompression(), 0.5);

    TestSupport::CapturedCicLog log;
    const Quor2ToneMapCurve refused(0.5, -0.1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("lutFunc/cicQuor2ToneMapCurve.cpp:", 0), 0u) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find(" ERROR: Illegal value for knee point"), std::string::npos) << log.lines()[0];
}

TEST(FixedToneMapCurves, PassThroughTheirKnotsClamped)
{
    std::vector<Knot> inverseKnots;
    const double inverseX[] = {0.0,     0.018927, 0.088509, 0.231053, 0.417512, 0.607624,
                               0.79133, 0.919626, 0.976182, 0.993688, 1.0};
    for (int k = 0; k < 11; ++k) {
        // Knot k of the inverse curve has output k/10, so the 11 knots cover 0 to 1 in steps of
        // 0.1.
        inverseKnots.push_back({inverseX[k], k / 10.0});
    }
    const Quor2InverseToneMapCurve inverse;
    expectThroughKnots(inverse, inverseKnots, "inverse");
    EXPECT_NEAR(slopeAt(inverse, 0.0), 12.0, 1e-4);

    const TolmToneMapCurve tolm;
    expectThroughKnots(tolm,
                       {{0.0, 0.0},
                        {0.0801, 0.0023},
                        {0.233, 0.0574},
                        {0.4589, 0.5644},
                        {0.6325, 0.9314},
                        {0.8271, 0.9953},
                        {1.0, 1.0}},
                       "tolm");
    EXPECT_NEAR(slopeAt(tolm, 0.4589), 3.4687, 1e-5);
    // Both fixed curves clamp: −1 gives 0 and 2 gives 1.
    for (const LutFunc* curve : {static_cast<const LutFunc*>(&inverse), static_cast<const LutFunc*>(&tolm)}) {
        EXPECT_EQ(curve->evaluate(-1.0), 0.0);
        EXPECT_EQ(curve->evaluate(2.0), 1.0);
    }
}

TEST(ZentaNormToneMapCurve, MapsTheInputRangeOntoTheOutputRange)
{
    ZentaToneMapCurve tone(0.5, 0.5);
    ZentaNormToneMapCurve curve(&tone);
    EXPECT_EQ(curve.getGain(), 1.0);
    EXPECT_EQ(curve.getOffset(), 0.0);
    // With gain 1 and offset 0 the tone curve's 0.4 at knot 0.391 comes out as sharedPfwl2725 at
    // 0.4.
    EXPECT_EQ(curve.evaluate(0.391), sharedPfwl2725.evaluate(0.4));

    curve.setOutputRange(0.0012210012646391988, 1.0);
    EXPECT_EQ(curve.evaluate(0.0), 0.0012210012646391988);
    EXPECT_NEAR(curve.evaluate(1.0), 1.0, 1e-15);

    curve.setInputRange(0.256, 0.65);
    EXPECT_NEAR(curve.evaluate(0.256), 0.0012210012646391988, 1e-15);
    EXPECT_NEAR(curve.evaluate(0.65), 1.0, 1e-15);
    // Inputs outside the set input range give 0 and 1, not the ends of the output range.
    EXPECT_EQ(curve.evaluate(0.0), 0.0);
    EXPECT_EQ(curve.evaluate(1.0), 1.0);

    // A re-shaped tone curve counts once it is set again.
    tone.setBlackGammaKnee(0.5, 0.0);
    ZentaNormToneMapCurve fresh(&tone);
    fresh.setInputRange(0.256, 0.65);
    fresh.setOutputRange(0.0012210012646391988, 1.0);
    // The curve built before setBlackGammaKnee keeps the old shape, so re-shaping the tone object
    // alone does not reach it.
    EXPECT_NE(sampled(curve), sampled(fresh));
    curve.setToneCurve(&tone);
    EXPECT_EQ(sampled(curve), sampled(fresh));
}

TEST(VideoCurve, ResetIsTheClampedIdentity)
{
    VideoCurve curve;
    for (const double x : {0.0, 0.2, 0.6, 0.9, 1.0}) {
        EXPECT_NEAR(curve.evaluate(x), x, 1e-15) << x;
    }
    EXPECT_EQ(curve.evaluate(-0.5), 0.0);
    EXPECT_EQ(curve.evaluate(1.5), 1.0);

    curve.setGain(2.0);
    curve.setOffset(-0.5);
    curve.setPower(2.0);
    EXPECT_DOUBLE_EQ(curve.evaluate(0.5), 0.25);
    // 0.5 gives 0.25, matching (2·0.5 − 0.5)²; at 0.1 the gain and offset give −0.3, and the
    // result is 0.
    EXPECT_EQ(curve.evaluate(0.1), 0.0);
    curve.reset();
    EXPECT_EQ(curve.evaluate(0.5), 0.5);
}

TEST(VideoCurve, BlackMovesTheFirstKnotWithItsSlope)
{
    // The Hermite midpoint of (0, y0, s0) and (0.6, 0.6, 1): (y0 + 0.6)/2 + 0.6 (s0 - 1)/8.
    const auto midpoint = [](double y0, double s0) { return (y0 + 0.6) / 2.0 + 0.6 * (s0 - 1.0) / 8.0; };
    VideoCurve lifted;
    lifted.setBlack(0.1);
    EXPECT_DOUBLE_EQ(lifted.evaluate(0.0), 0.1);
    // Tracing the midpoint formula: (0.1 + 0.6)/2 + 0.6·(0.857 − 1)/8 ≈ 0.35 − 0.0107 = 0.3393.
    EXPECT_NEAR(lifted.evaluate(0.3), midpoint(0.1, 0.6 / 0.7), 1e-15);
    EXPECT_NEAR(lifted.evaluate(0.6), 0.6, 1e-15);

    VideoCurve lowered;
    lowered.setBlack(-0.2);
    // The first knot sits at −0.2, but the output at 0 is clamped to 0; the midpoint 0.2 +
    // 0.6·0.2/8 = 0.215 still shows the lowered knot.
    EXPECT_EQ(lowered.evaluate(0.0), 0.0);
    EXPECT_NEAR(lowered.evaluate(0.3), midpoint(-0.2, 1.2), 1e-15);

    lowered.setBlack(0.0);
    // Setting black back to 0 restores the identity.
    EXPECT_EQ(lowered.evaluate(0.3), 0.3);
}

TEST(EvfBoost, LiftsTheViewfinderSignal)
{
    const EvfBoost boost;
    const struct {
        double x;
        double v;
    } cases[] = {{0.0, 0.016862}, {1.0, 1.0}, {-1.0, 0.0}, {2.0, 1.0}, {0.5, 0.5 * 0.983138 + 0.016862}};
    for (const auto& c : cases) {
        double rgb[3];
        boost.evaluate(&rgb[0], &rgb[1], &rgb[2], c.x);
        for (const double channel : rgb) {
            EXPECT_DOUBLE_EQ(channel, c.v) << c.x;
        }
    }
}

} // namespace
} // namespace camera_image_core
