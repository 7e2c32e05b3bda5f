/*
 * Exercises the one-dimensional and per-channel lookup functions: Lut tables, gain and composite
 * wrappers, CDL curves, false-colour zones, the pre-3D shaper, RGB stage lists, the calibrated
 * gamma signal and the green lookup through a 3D cube. Stages are chained by pointer, so each test
 * builds the inner functions first and the wrappers read them through evaluate.
 * Default-constructed objects are expected to pass their input through unchanged. Refusals are
 * checked with expectCicSignal against an error code and message.
 */
#include "ExpectCicSignal.h"
#include "colorSpace/cicCalibratedDisplayColorSpace.h"
#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicFactoryDisplayCalibrations.h"
#include "lutFunc/cicFalseColorLut.h"
#include "lutFunc/cicGammaToCalibratedSignal1d.h"
#include "lutFunc/cicLut.h"
#include "lutFunc/cicLutComposite.h"
#include "lutFunc/cicLutFuncCdl.h"
#include "lutFunc/cicLutFuncRgbList.h"
#include "lutFunc/cicPre3dShaper.h"
#include "lutFunc3D/cicLut3dGreenLookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

// With scale 1000 the entries read as 0, 1 and 2, placed at inputs 0, 0.5 and 1, so 0.25 lands
// halfway between the first two.
constexpr uint16_t kRamp[3] = {0, 1000, 2000};

TEST(Lut, InterpolatesBetweenEntriesAndHoldsBothEnds)
{
    const Lut lut(kRamp, 3, 1000);
    EXPECT_DOUBLE_EQ(lut.evaluate(0.25), 0.5);
    EXPECT_DOUBLE_EQ(lut.evaluate(0.75), 1.5);
    EXPECT_DOUBLE_EQ(lut.evaluate(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(lut.evaluate(1.0), 2.0);
    // NaN comes out as the last entry, like an input at or above 1, while -1.0 holds the first
    // entry.
    EXPECT_DOUBLE_EQ(lut.evaluate(std::numeric_limits<double>::quiet_NaN()), 2.0);
    EXPECT_DOUBLE_EQ(Lut().evaluate(0.3), 0.3);
}

TEST(Lut, TablesOfFewerThanTwoEntriesAreRefusedAndTheOldTableStays)
{
    for (int size : {1, 0, -5}) {
        expectCicSignal([&] { Lut(kRamp, size, 1000); }, ErrorCodeIllegalValue, "LUT size must be at least 2");
    }
    Lut lut(kRamp, 3, 1000);
    expectCicSignal([&] { lut.setTable(kRamp, 1, 1); }, ErrorCodeIllegalValue, "LUT size must be at least 2");
    EXPECT_DOUBLE_EQ(lut.evaluate(0.25), 0.5);
    // Unlike the refused sizes above, a null table of size 0 is accepted by setTable and turns the
    // lookup into the identity.
    lut.setTable(nullptr, 0, 1);
    EXPECT_DOUBLE_EQ(lut.evaluate(0.25), 0.25);
}

TEST(LutComposite, AppliesInnerThenOuterAndGainScalesTheInput)
{
    const Lut ramp(kRamp, 3, 1000);
    // The gain scales the input before its function runs: half(1.0) = ramp(0.5).
    const LutFuncGain half(&ramp, 0.5);
    EXPECT_DOUBLE_EQ(half.evaluate(1.0), 1.0); // ramp(0.5)
    const LutFuncGain doubledRamp(&ramp, 2.0);
    const LutComposite composite(&ramp, &half); // ramp(ramp(x / 2))
    // The inner function runs first: half(0.5) = ramp(0.25) = 0.5, then ramp(0.5) = 1.0.
    EXPECT_DOUBLE_EQ(composite.evaluate(0.5), 1.0);
    EXPECT_DOUBLE_EQ(composite.evaluate(1.0), 2.0);
    EXPECT_DOUBLE_EQ(LutComposite().evaluate(0.3), 0.3);
    EXPECT_DOUBLE_EQ(LutFuncGain().evaluate(0.3), 0.3);
    LutComposite edited;
    edited.setInner(&doubledRamp);
    // With only the inner function set, the outer acts as the identity: doubledRamp(0.125) =
    // ramp(0.25) = 0.5. Adding ramp as the outer turns this into ramp(0.5) = 1.0.
    EXPECT_DOUBLE_EQ(edited.evaluate(0.125), 0.5);
    edited.setOuter(&ramp);
    EXPECT_DOUBLE_EQ(edited.evaluate(0.125), 1.0);
}

TEST(LutFuncCdl, SlopeOffsetPowerAndItsInverse)
{
    const LutFuncCdl identity(1.0, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(identity.evaluate(0.4), 0.4);
    // The result is clamped to [0, 1], so -0.5 gives 0 and 1.5 gives 1.
    EXPECT_DOUBLE_EQ(identity.evaluate(-0.5), 0.0);
    EXPECT_DOUBLE_EQ(identity.evaluate(1.5), 1.0);
    EXPECT_DOUBLE_EQ(identity.inverse(0.4), 0.4);

    LutFuncCdl cdl(2.0, -0.5, 2.0);
    // (2 * 0.5 - 0.5)^2 = 0.25, and the inverse undoes it as (sqrt(0.25) + 0.5) / 2 = 0.5.
    // Likewise inverse(1.0) gives (1 + 0.5) / 2 = 0.75.
    EXPECT_DOUBLE_EQ(cdl.evaluate(0.5), 0.25);
    EXPECT_DOUBLE_EQ(cdl.inverse(0.25), 0.5);
    EXPECT_DOUBLE_EQ(cdl.evaluate(0.2), 0.0); // clamped before the power
    EXPECT_DOUBLE_EQ(cdl.inverse(1.0), 0.75);
    cdl.setPower(1.0);
    cdl.setSlope(0.5);
    cdl.setOffset(0.1);
    // With power 1, slope 0.5 and offset 0.1: 0.5 * 0.5 + 0.1 = 0.35.
    EXPECT_DOUBLE_EQ(cdl.evaluate(0.5), 0.35);
    EXPECT_DOUBLE_EQ(cdl.inverse(0.35), 0.5);
}

struct Rgb {
    double r;
    double g;
    double b;
};

// Collects the three channel outputs that evaluate writes through pointers.
Rgb evaluateRgb(const LutFuncRgb& f, double x)
{
    Rgb out{};
    f.evaluate(&out.r, &out.g, &out.b, x);
    return out;
}

void expectRgb(const Rgb& actual, const Rgb& expected, const char* what)
{
    EXPECT_DOUBLE_EQ(actual.r, expected.r) << what;
    EXPECT_DOUBLE_EQ(actual.g, expected.g) << what;
    EXPECT_DOUBLE_EQ(actual.b, expected.b) << what;
}

TEST(FalseColorLut, LastMatchingZoneWinsAndEverythingElseStaysGrey)
{
    const FalseColorLutZone zones[] = {{0.1, 0.2, 1.0, 0.0, 0.0}, {0.15, 0.3, 0.0, 1.0, 0.0}};
    FalseColorLut lut(zones, 2);
    // 0.17 lies in both zones and takes the second. 0.3 equals the second zone's upper bound and
    // falls outside it, so it passes through as grey of its own value.
    expectRgb(evaluateRgb(lut, 0.17), {0.0, 1.0, 0.0}, "in both zones");
    expectRgb(evaluateRgb(lut, 0.12), {1.0, 0.0, 0.0}, "in the first zone");
    expectRgb(evaluateRgb(lut, 0.3), {0.3, 0.3, 0.3}, "at the open upper end");
    expectRgb(evaluateRgb(lut, -0.1), {-0.1, -0.1, -0.1}, "negative");
    const LutFuncGain doubled(&identityLutFunc, 2.0);
    lut.setInputFunction(&doubled);
    // The input function runs first: 0.06 doubled is 0.12, inside the first zone.
    expectRgb(evaluateRgb(lut, 0.06), {1.0, 0.0, 0.0}, "through the input function");
    EXPECT_TRUE(std::isnan(evaluateRgb(lut, std::numeric_limits<double>::quiet_NaN()).g));
    expectRgb(evaluateRgb(FalseColorLut(), 0.12), {0.12, 0.12, 0.12}, "without zones");
}

TEST(FalseColorLut, GetZoneCopiesAZoneAndRefusesIndicesOutsideTheTable)
{
    const FalseColorLutZone zones[] = {{0.1, 0.2, 1.0, 0.0, 0.0}, {0.15, 0.3, 0.0, 1.0, 0.5}};
    const FalseColorLut lut(zones, 2);
    double low = 0.0;
    double high = 0.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    lut.getZone(1, low, high, r, g, b);
    EXPECT_EQ(low, 0.15);
    EXPECT_EQ(high, 0.3);
    EXPECT_EQ(b, 0.5);
    for (int index : {2, -1}) {
        expectCicSignal([&] { lut.getZone(index, low, high, r, g, b); }, ErrorCodeIllegalValue,
                        "index exceeds color table size");
    }
}

TEST(Pre3dShaper, LineThroughABAndOneOneClampedToTheUnitRange)
{
    const Pre3dShaper shaper(0.1, 0.2);
    expectRgb(evaluateRgb(shaper, 0.1), {0.2, 0.2, 0.2}, "at a");
    expectRgb(evaluateRgb(shaper, 1.0), {1.0, 1.0, 1.0}, "at 1");
    // The line through (0.1, 0.2) and (1, 1) has slope 0.8 / 0.9, so at 0 it sits at about 0.111.
    const double atZero = 0.2 - 0.1 * 0.8 / 0.9;
    expectRgb(evaluateRgb(shaper, 0.0), {atZero, atZero, atZero}, "at 0");
    expectRgb(evaluateRgb(shaper, 2.0), {1.0, 1.0, 1.0}, "above 1");
}

TEST(LutFuncRgbList, EveryChannelRunsThroughItsOwnChain)
{
    LutFuncRgbList list;
    expectRgb(evaluateRgb(list, 0.4), {0.4, 0.4, 0.4}, "no stages");
    const Pre3dShaper shaper(0.1, 0.2);
    list.add(&shaper);
    expectRgb(evaluateRgb(list, 0.55), evaluateRgb(shaper, 0.55), "one shaper");

    list.clear();
    const LutFuncGain doubled(&identityLutFunc, 2.0);
    const LutFuncGain halved(&identityLutFunc, 0.5);
    const LutFuncTriple stage(&doubled, &identityLutFunc, &halved);
    list.add(&stage);
    list.add(&stage);
    // The stage runs twice on each channel: red 0.2 * 2 * 2 = 0.8, green unchanged and blue 0.2 /
    // 2 / 2 = 0.05.
    expectRgb(evaluateRgb(list, 0.2), {0.8, 0.2, 0.05}, "two stages");
}

TEST(GammaToCalibratedSignal1d, EncodesTheGammaCurveWithTheDisplay)
{
    CalibratedDisplayColorSpace display(kD65White, kBt709Primaries.red, kBt709Primaries.green, kBt709Primaries.blue,
                                        EotfTypeGamma, 2.2, "calibrated");
    display.setCalibration(getFactoryDisplayCalibration(7));
    GammaToCalibratedSignal1d signal(2.0);
    // Evaluating before setDisplay is refused with ErrorCodeIllegalCall.
    expectCicSignal([&] { evaluateRgb(signal, 0.5); }, ErrorCodeIllegalCall,
                    "No display set for the calibrated signal");
    signal.setDisplay(&display);
    // sqrt(0.5)^2 = 0.5 on the red curve of display 7's first level.
    EXPECT_NEAR(evaluateRgb(signal, std::sqrt(0.5)).r, 0.7723101303247475, 1e-12);
    expectRgb(evaluateRgb(signal, 1.5), {1.0, 1.0, 1.0}, "clamped above");
    expectRgb(evaluateRgb(signal, -1.0), {0.0, 0.0, 0.0}, "clamped below");
}

TEST(Lut3dGreenLookup, ReadsTheGreenOutputAlongTheGreyAxis)
{
    // A mesh-2 cube whose green output is twice the green input (scale 1000), red and blue 0.
    std::vector<uint16_t> cube;
    for (int r = 0; r < 2; ++r) {
        for (int g = 0; g < 2; ++g) {
            for (int b = 0; b < 2; ++b) {
                // Every node stores (0, 2000 * g, 0), so with scale 1000 the green output is 0 at
                // g = 0 and 2 at g = 1, whatever r and b are.
                cube.insert(cube.end(), {0, static_cast<uint16_t>(2000 * g), 0});
            }
        }
    }
    Lut3dGreenLookup lookup;
    EXPECT_DOUBLE_EQ(lookup.evaluate(0.3), 0.3);
    lookup.setTable(2, cube, LutOrderInterleaved, 1000);
    // On the grey axis 0.25 lies a quarter along the cube, giving 0.25 * 2 = 0.5. Before setTable
    // the lookup was the identity.
    EXPECT_NEAR(lookup.evaluate(0.25), 0.5, 1e-12);
    EXPECT_NEAR(lookup.evaluate(1.0), 2.0, 1e-12);
}

} // namespace
} // namespace camera_image_core
