/*
 * Checks the chroma, chroma-by-luma, hue and luma curves by evaluating them at known knots and at
 * 257 evenly spaced samples. The curves hold state: presets, gain, mode, peak luminance, reference
 * white and per-knot hue saturation all change what evaluate returns. Each test therefore calls
 * setters in a fixed order and compares samples before and after. Refused settings signal through
 * CicSignal with a code and message, and several tests confirm the curve is left as it was.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "error/cicExceptions.h"
#include "quor2/cicChromaLumaCurve.h"
#include "quor2/cicHueCurve.h"
#include "quor2/cicLumaCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace camera_image_core {
namespace {

struct Knot {
    double x;
    double y;
};

template <typename Curve>
void expectThroughKnots(const Curve& curve, const std::vector<Knot>& knots, const char* name)
{
    for (const Knot& k : knots) {
        EXPECT_NEAR(curve.evaluate(k.x), k.y, 1e-12) << name << " at " << k.x;
    }
}

template <typename Curve>
std::vector<double> sampled(const Curve& curve)
{
    // Samples i/256 for i from 0 to 256, so both ends are included; exact vector equality then
    // tells whether two curve states match.
    std::vector<double> values;
    for (int i = 0; i <= 256; ++i) {
        values.push_back(curve.evaluate(i / 256.0));
    }
    return values;
}

using TestSupport::expectCicSignal;

TEST(ChromaCurve, PresetsPassThroughTheirKnotsAndTheGainIsNotClamped)
{
    ChromaCurve curve;
    expectThroughKnots(curve, {{0.0588, 0.1}, {0.3392, 0.4724}, {0.5077, 0.4888}, {1.0, 0.5}}, "preset 0");
    // Gain 2 doubles 0.4888 to 0.9776, above preset 0's top value of 0.5, so the gain result is
    // not clamped from above.
    curve.setGain(2.0);
    EXPECT_NEAR(curve.evaluate(0.5077), 0.9776, 1e-12);
    curve.setGain(1.0);

    curve.setPreset(1);
    expectThroughKnots(curve, {{0.3392, 0.518}, {0.5077, 0.6628}, {1.0, 0.7}}, "preset 1");
    curve.setPreset(2);
    expectThroughKnots(curve, {{0.5077, 0.7008}, {1.0, 1.0}}, "preset 2");
    curve.setPreset(3);
    expectThroughKnots(curve, {{0.02, 0.02}, {0.1, 0.11}, {0.2, 0.21}, {0.6, 0.605}, {1.0, 1.0}}, "preset 3");

    const std::vector<double> preset0 = sampled(ChromaCurve());
    // Presets 7 and -1 give the same samples as a default-built curve, as does resetPreset after
    // preset 3.
    for (const int other : {7, -1}) {
        curve.setPreset(other);
        EXPECT_EQ(sampled(curve), preset0) << other;
    }
    curve.setPreset(3);
    curve.resetPreset();
    EXPECT_EQ(sampled(curve), preset0);

    // A negative gain gives exactly 0 at 0.5 rather than a negative value.
    curve.setGain(-1.0);
    EXPECT_EQ(curve.evaluate(0.5), 0.0);
}

TEST(ChromaLumaCurve, SdrByDefaultAndHdrByPeakLuminance)
{
    ChromaLumaCurve curve;
    expectThroughKnots(curve, {{0.27, 0.8263}, {0.4003, 1.0}, {0.549, 1.0}, {0.7, 0.7968}, {1.0, 0.0}}, "SDR");

    // Mode 1 switches to the HDR knots for the default peak; a peak of 2000 or 4000 moves the
    // value at 0.9 from 0.05 to 0.1.
    curve.setMode(1);
    expectThroughKnots(curve, {{0.0, 1.0}, {0.4003, 0.95}, {0.55, 0.7747159}, {0.8, 0.4}, {0.9, 0.05}, {1.0, 0.0}},
                       "HDR 1000");
    curve.setPeakLuminance(2000.0);
    EXPECT_NEAR(curve.evaluate(0.9), 0.1, 1e-12);
    curve.setPeakLuminance(4000.0);
    EXPECT_NEAR(curve.evaluate(0.9), 0.1, 1e-12);

    const std::vector<double> hdr = sampled(curve);
    // Mode 2 samples identically to mode 1, and mode 0 brings back the SDR knots.
    curve.setMode(2);
    EXPECT_EQ(sampled(curve), hdr);
    curve.setMode(0);
    EXPECT_NEAR(curve.evaluate(0.27), 0.8263, 1e-12);
    // Evaluation is clamped to [0, 1].
    for (const double v : sampled(curve)) {
        EXPECT_LE(v, 1.0);
        EXPECT_GE(v, 0.0);
    }
}

TEST(ChromaLumaCurve, AnotherPeakIsRefusedAndKeepsTheHdrValues)
{
    ChromaLumaCurve curve;
    // The peak is set before switching to mode 1. A second peak of 3000 is then refused with code
    // 3 and leaves the samples unchanged, and calling setMode(1) again is refused as well.
    curve.setPeakLuminance(2000.0);
    curve.setMode(1);
    const std::vector<double> before = sampled(curve);
    expectCicSignal([&] { curve.setPeakLuminance(3000.0); }, 3, "Illegal value");
    EXPECT_EQ(sampled(curve), before);
    expectCicSignal([&] { curve.setMode(1); }, 3, "Illegal value");
}

TEST(HueCurve, NeutralAfterResetAndPeriodicInTheFirstKnot)
{
    HueCurve curve;
    // A fresh curve returns exactly 1.0 at every angle tested.
    for (const double angle : {-3.0, -2.371, 0.0, 1.0, 3.1}) {
        EXPECT_EQ(curve.evaluate(angle), 1.0) << angle;
    }
    // Knot 0 sits at angle -2.371, so the curve passes through 1.5 there.
    curve.setHueSaturation(0, 1.5);
    EXPECT_EQ(curve.evaluate(-2.371), 1.5);
    // -3.0 lies before the first knot; one turn later it is inside the closing interval, which
    // now rises towards the repeated first knot.
    const double wrapped = curve.evaluate(-3.0);
    EXPECT_GT(wrapped, 1.0);
    EXPECT_LT(wrapped, 1.5);
    // Above pi the angle is brought back by one turn.
    EXPECT_EQ(curve.evaluate(-2.371 + 2.0 * std::numbers::pi), 1.5);

    // Saturation 0.0 is accepted on knot 3 at 0.77, and reset brings back 1.0.
    curve.setHueSaturation(3, 0.0);
    EXPECT_EQ(curve.evaluate(0.77), 0.0);
    curve.reset();
    EXPECT_EQ(curve.evaluate(0.77), 1.0);
}

TEST(HueCurve, IllegalSaturationOrKnotIsRefused)
{
    HueCurve curve;
    // Saturations 2.5 and -0.1 are refused with code 3 and knot index 7 with code 1; after the
    // refusals the curve is still neutral, checked at -0.175.
    expectCicSignal([&] { curve.setHueSaturation(2, 2.5); }, 3, "Illegal value for hue satureation");
    expectCicSignal([&] { curve.setHueSaturation(2, -0.1); }, 3, "Illegal value for hue satureation");
    expectCicSignal([&] { curve.setHueSaturation(7, 1.0); }, 1, "illegal knot index");
    EXPECT_EQ(curve.evaluate(-0.175), 1.0);
}

TEST(LumaCurve, KnotsByPeakLuminanceAndReferenceWhite)
{
    // In these rows the third knot depends only on the reference white (0.335 for 100, 0.38 for
    // 200). The last depends only on the peak (0.751, 0.83, 0.9 for 1000, 2000, 4000), and the
    // knot at 0.8 depends on both. The first two knots stay fixed.
    const struct {
        double peak;
        double white;
        double y3;
        double y5;
        double y6;
    } cases[] = {{1000.0, 100.0, 0.335, 0.686, 0.751}, {1000.0, 200.0, 0.38, 0.716, 0.751},
                 {2000.0, 100.0, 0.335, 0.718, 0.83},  {2000.0, 200.0, 0.38, 0.75, 0.83},
                 {4000.0, 100.0, 0.335, 0.733, 0.9},   {4000.0, 200.0, 0.38, 0.78, 0.9}};
    LumaCurve curve;
    for (const auto& c : cases) {
        // One curve is reused: each row sets the white first and then the peak, and its knots
        // replace those of the previous row.
        curve.setReferenceWhite(c.white);
        curve.setPeakLuminance(c.peak);
        expectThroughKnots(curve, {{0.05, 0.0015}, {0.0927, 0.0183}, {0.39, c.y3}, {0.8, c.y5}, {1.0, c.y6}}, "luma");
        // The first knot is matched exactly, not just within tolerance.
        EXPECT_EQ(curve.evaluate(0.05), 0.0015);
    }
}

TEST(LumaCurve, IllegalWhiteIsRefusedWithThePeaksMessageAndAnotherPeakKeepsTheKnots)
{
    LumaCurve curve;
    // After peak 2000, a white of 150 is refused with code 3 and a peak of 1500 is accepted
    // without changing the samples. Peaks of 1000 and 4000 are refused, and the curve keeps its
    // peak-2000 knots throughout.
    curve.setPeakLuminance(2000.0);
    const std::vector<double> before = sampled(curve);
    expectCicSignal([&] { curve.setReferenceWhite(150.0); }, 3, "Illigal value");
    EXPECT_EQ(sampled(curve), before);
    curve.setPeakLuminance(1500.0);
    EXPECT_EQ(sampled(curve), before);
    expectCicSignal([&] { curve.setPeakLuminance(1000.0); }, 3, "Illegal value");
    expectCicSignal([&] { curve.setPeakLuminance(4000.0); }, 3, "Illegal value");
    EXPECT_EQ(sampled(curve), before);
    EXPECT_EQ(curve.evaluate(0.05), 0.0015);
}

} // namespace
} // namespace camera_image_core
