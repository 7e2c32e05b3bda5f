/*
 * Tests the sampling helpers shared by 1D, RGB and 3D lookup functions by feeding them small
 * functions whose results or call positions are known. RecordingFunction logs each position it is
 * evaluated at, so a test can check where a sampler looks as well as what it writes.
 * ScaledFunction and CurvedCube give a different result on each channel, so channel order and
 * table layout show in the output. The tests cover float and quantised tables, code-range
 * sampling, inverse sampling with NaN and overflow, interleaved and planar RGB layouts,
 * per-channel composition, and a half-resolution cube checked against a full-resolution one.
 */
#include "lutFunc/cicLutFunc.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc3D/cicLutFunc3D.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Records every position it is evaluated at; returns f(x).
class RecordingFunction : public LutFunc {
public:
    // The default is the identity, so the recorded positions equal the returned values.
    explicit RecordingFunction(double (*f)(double) = [](double x) { return x; })
        : m_f(f)
    {
    }
    double evaluate(double x) const override
    {
        // positions is mutable because evaluate is const. It gets one entry per call, in call
        // order, so its size counts the evaluations.
        positions.push_back(x);
        return m_f(x);
    }
    mutable std::vector<double> positions;

private:
    double (*m_f)(double);
};

// Multiplies by a fixed factor, so each channel of a triple can be recognised by its scale.
class ScaledFunction : public LutFunc {
public:
    explicit ScaledFunction(double factor)
        : m_factor(factor)
    {
    }
    double evaluate(double x) const override { return m_factor * x; }

private:
    double m_factor;
};

// (r^2, sqrt(g), r*g + b) / 2: smooth and different on every channel.
class CurvedCube : public LutFunc3D {
public:
    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override
    {
        // Counts calls, so the half-resolution test can prove that only the even grid was
        // evaluated.
        ++evaluations;
        *rOut = r * r;
        *gOut = std::sqrt(g);
        *bOut = (r * g + b) / 2.0;
    }
    mutable int evaluations = 0;
};

// Position i is i/(count-1): 0, 0.25, 0.5, 0.75, 1.
TEST(LutFuncSampling, IdentityWithFivePointsGivesQuarterSteps)
{
    double out[5];
    identityLutFunc.sample(5, out);
    EXPECT_THAT(out, ElementsAre(0.0, 0.25, 0.5, 0.75, 1.0));
}

// Count 1 makes a single call at 0 without dividing by count-1 = 0. Count 0 makes no call and
// leaves the -1 sentinel in out[1].
TEST(LutFuncSampling, CountOneGivesOnlyZeroAndCountZeroWritesNothing)
{
    RecordingFunction f;
    double out[2] = {-1.0, -1.0};
    f.sample(1, out);
    f.sample(0, out + 1);
    EXPECT_THAT(f.positions, ElementsAre(0.0));
    EXPECT_EQ(out[1], -1.0);
}

TEST(LutFuncSampling, QuantisationClampsBelowZeroAndAboveOne)
{
    // Returns -0.2 at 0, 1.3 at 1 and 0.5 between. With a maximum of 1023 the ends clamp to 0 and
    // 1023, and 0.5*1023 = 511.5 rounds to 512.
    const RecordingFunction f([](double x) { return x == 0.0 ? -0.2 : (x == 1.0 ? 1.3 : 0.5); });
    uint16_t out[3];
    f.sampleToInt16(3, out, 1023);
    EXPECT_THAT(out, ElementsAre(0, 512, 1023));
}

TEST(LutFuncSampling, WithEndSpacesBy1OverCountBelow4096AndForcesTheEndAtOne)
{
    // Below 4096 entries the step is 1/count, so position i is i/1024. The last position is forced
    // to exactly 1.0 instead of 1023/1024, which makes the last code 65535.
    RecordingFunction below;
    std::vector<uint16_t> out(4096);
    below.sampleToInt16WithEnd(1024, out.data(), 65535);
    ASSERT_EQ(below.positions.size(), 1024u);
    for (int i = 0; i < 1023; ++i) {
        EXPECT_NEAR(below.positions[i], i / 1024.0, 1e-12) << i;
    }
    EXPECT_EQ(below.positions[1023], 1.0);
    EXPECT_EQ(out[1023], 65535);

    // At 4096 entries the step switches to 1/(count-1), i.e. i/4095. The same out buffer is
    // reused.
    RecordingFunction from4096;
    from4096.sampleToInt16WithEnd(4096, out.data(), 65535);
    for (int i = 0; i < 4095; ++i) {
        EXPECT_NEAR(from4096.positions[i], i / 4095.0, 1e-12) << i;
    }
    EXPECT_EQ(from4096.positions[4095], 1.0);
}

// Code i is evaluated at (i - 64)/876, where 876 = 940 - 64. The recorded positions are unclamped,
// but the outputs are clamped: code 0 gives -0.073, written as 0, and code 1023 gives 1.095,
// written as 1.
TEST(LutFuncSampling, CodeRangeEvaluatesEachCodeBetweenBlackAndWhiteAndClamps)
{
    RecordingFunction f;
    std::vector<double> out(1024);
    f.sampleCodeRange(64, 940, 1023, 1024, out.data());
    ASSERT_EQ(f.positions.size(), 1024u);
    for (int i = 0; i < 1024; ++i) {
        EXPECT_NEAR(f.positions[i], (i - 64) / 876.0, 1e-9) << i;
        EXPECT_NEAR(out[i], std::clamp((i - 64) / 876.0, 0.0, 1.0), 1e-9) << i;
    }
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1023], 1.0);

    std::vector<int32_t> codes(1024);
    // Scaled by 876: code 500 gives (500 - 64)/876*876 = 436, and codes below 64 give 0.
    f.sampleCodeRangeToInt(64, 940, 1023, 1024, codes.data(), 876);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[64], 0);
    EXPECT_EQ(codes[500], 436);
    EXPECT_EQ(codes[1023], 876);

    EXPECT_NEAR(LutFunc::codeRangeStep(64, 940, 1023, 1024), 1.0 / 876.0, 1e-15);
    // (502 - 64)/876 = 438/876 = 0.5; code 10 lies below black and clamps to 0.
    EXPECT_EQ(identityLutFunc.evaluateCodeValue(64, 940, 502.0), 0.5);
    EXPECT_EQ(identityLutFunc.evaluateCodeValue(64, 940, 10.0), 0.0);
}

TEST(LutFuncSampling, InverseToIntScalesOffsetsAndFloorsNegativesAtZero)
{
    class Inverse : public LutFuncInv {
    public:
        double inverse(double y) const override { return 2.0 * y - 0.5; }
    } f;
    int32_t out[5];
    f.sampleInverseToInt(10, 5, out, 100);
    // inverse at 0, .25, .5, .75, 1: -0.5, 0, 0.5, 1, 1.5
    EXPECT_THAT(out, ElementsAre(0, 10, 60, 110, 160));
    EXPECT_EQ(identityLutFuncInv.inverse(0.3), 0.3);
}

TEST(LutFuncSampling, InverseToIntGivesZeroForNaNAndSaturatesWhatAnInt32CannotHold)
{
    class Wild : public LutFuncInv {
    public:
        // At 0, 0.5 and 1: NaN, a value just below the int32 limit, far beyond it.
        double inverse(double y) const override { return y == 0.0 ? std::nan("") : (y == 0.5 ? 2147483646.4 : 1e300); }
    } f;
    int32_t out[3];
    // With offset 0, NaN becomes 0, 2147483646.4 becomes 2147483646 and 1e300 saturates at
    // INT32_MAX.
    f.sampleInverseToInt(0, 3, out, 1);
    EXPECT_THAT(out, ElementsAre(0, 2147483646, INT32_MAX));
    // Offset 2 pushes 2147483646.4 to 2147483648.4, past INT32_MAX, so it saturates too; NaN still
    // gives 0.
    f.sampleInverseToInt(2, 3, out, 1);
    EXPECT_THAT(out, ElementsAre(0, INT32_MAX, INT32_MAX));
}

// Two points, at 0 and 1. Interleaved stores (r, g, b) per point; planar stores all red, then all
// green, then all blue. The float table keeps 2.0 unclamped.
TEST(LutFuncSampling, RgbTablesInterleavedAndPlanar)
{
    const ScaledFunction half(0.5);
    const ScaledFunction twice(2.0);
    const LutFuncTriple triple(&identityLutFunc, &half, &twice);
    double interleaved[6];
    double planar[6];
    triple.sample(2, interleaved, LutOrderInterleaved);
    triple.sample(2, planar, LutOrderPlanar);
    EXPECT_THAT(interleaved, ElementsAre(0.0, 0.0, 0.0, 1.0, 0.5, 2.0));
    EXPECT_THAT(planar, ElementsAre(0.0, 1.0, 0.0, 0.5, 0.0, 2.0));

    uint16_t codes[6];
    // Order value 7 is none of the named orders; the expected codes follow the planar layout, and
    // twice's 2.0 clamps to 1000.
    triple.sampleToInt16(2, codes, static_cast<LutOrder>(7), 1000);
    EXPECT_THAT(codes, ElementsAre(0, 1000, 0, 500, 0, 1000));
}

TEST(LutFuncSampling, TripleAndCompositeEvaluatePerChannel)
{
    const ScaledFunction half(0.5);
    const ScaledFunction twice(2.0);
    const ScaledFunction triple3(3.0);
    LutFuncTriple triple(&half, &twice, &triple3);
    double r, g, b;
    triple.evaluate(&r, &g, &b, 0.4);
    EXPECT_DOUBLE_EQ(r, 0.2);
    EXPECT_DOUBLE_EQ(g, 0.8);
    EXPECT_DOUBLE_EQ(b, 1.2);
    // Index 3 is out of range: get returns nullptr, and set must not fail. A default triple holds
    // identityLutFunc on every channel.
    EXPECT_EQ(triple.getFunction(1), &twice);
    EXPECT_EQ(triple.getFunction(3), nullptr);
    triple.setFunction(3, &half);
    EXPECT_EQ(LutFuncTriple().getFunction(0), &identityLutFunc);

    const RgbLutComposite identity;
    identity.evaluate(&r, &g, &b, 0.7);
    EXPECT_THAT((std::vector<double>{r, g, b}), ElementsAre(0.7, 0.7, 0.7));

    // outer_c(inner_c(x)): red 0.5 * 0.5 x, green 2 * 2 x, blue 3 * 3 x.
    const LutFuncTriple inner(&half, &twice, &triple3);
    // Built with identity functions and then both replaced, so the setters take effect after
    // construction.
    RgbLutComposite composite(&identityLutFuncRgb, &identityLutFuncRgb);
    composite.setInner(&inner);
    composite.setOuter(&inner);
    composite.evaluate(&r, &g, &b, 0.1);
    EXPECT_DOUBLE_EQ(r, 0.025);
    EXPECT_DOUBLE_EQ(g, 0.4);
    EXPECT_DOUBLE_EQ(b, 0.9);
}

// Entry k = (r*3 + g)*3 + b, with grid values 0, 0.5 and 1. Interleaved puts entry k at 3k; planar
// puts channel c of entry k at c*27 + k. Entry 26 is (1, 1, 1).
TEST(LutFuncSampling, CubeRunsBlueFastestInBothOrders)
{
    std::vector<double> interleaved(3 * 27);
    std::vector<double> planar(3 * 27);
    identityLutFunc3D.sample(3, interleaved.data(), LutOrderInterleaved);
    identityLutFunc3D.sample(3, planar.data(), LutOrderPlanar);
    // Entry 1 is the grid point (red 0, green 0, blue 1); entry 3 is (0, 1, 0); entry 9 is (1, 0, 0).
    EXPECT_THAT(std::vector<double>(interleaved.begin() + 3, interleaved.begin() + 6), ElementsAre(0.0, 0.0, 0.5));
    EXPECT_THAT(std::vector<double>(interleaved.begin() + 9, interleaved.begin() + 12), ElementsAre(0.0, 0.5, 0.0));
    EXPECT_THAT(std::vector<double>(interleaved.begin() + 27, interleaved.begin() + 30), ElementsAre(0.5, 0.0, 0.0));
    EXPECT_THAT((std::vector<double>{planar[1], planar[27 + 1], planar[54 + 1]}), ElementsAre(0.0, 0.0, 0.5));
    EXPECT_THAT((std::vector<double>{planar[26], planar[27 + 26], planar[54 + 26]}), ElementsAre(1.0, 1.0, 1.0));
}

class HalfResolutionCube : public testing::TestWithParam<LutOrder> {
protected:
    // 33^3 = 35937 entries per channel.
    static constexpr int kCount = 33;
    static constexpr size_t kEntries = size_t{kCount} * kCount * kCount;

    // Linear index with blue fastest, matching the order checked in
    // CubeRunsBlueFastestInBothOrders.
    static size_t entry(int r, int g, int b) { return (size_t{static_cast<size_t>(r)} * kCount + g) * kCount + b; }
    uint16_t at(const std::vector<uint16_t>& cube, int r, int g, int b, int c) const
    {
        // lutChannelIndex maps entry and channel to a table position for the layout under test, so
        // one check covers both orders.
        return cube[lutChannelIndex(GetParam(), entry(r, g, b), kEntries, c)];
    }
    uint16_t midpoint(const std::vector<uint16_t>& cube, int c, int r0, int g0, int b0, int r1, int g1, int b1) const
    {
        const int32_t low = at(cube, r0, g0, b0, c);
        const int32_t high = at(cube, r1, g1, b1, c);
        // The integer division truncates toward zero: low 10 and high 15 give 12, while low 15 and
        // high 10 give 15 + (-5)/2 = 13.
        return static_cast<uint16_t>(low + (high - low) / 2);
    }
};

TEST_P(HalfResolutionCube, EvaluatesTheEvenGridAndFillsTruncatedMidpoints)
{
    const CurvedCube f;
    std::vector<uint16_t> full(3 * kEntries);
    std::vector<uint16_t> half(3 * kEntries);
    f.sampleToUint16(kCount, full.data(), GetParam(), 65535, false);
    // Reset, so the count below covers only the half-resolution pass.
    f.evaluations = 0;
    f.sampleToUint16(kCount, half.data(), GetParam(), 65535, true);

    // Even indices 0..32 give 17 per axis, so 17^3 = 4913 calls instead of 35937.
    EXPECT_EQ(f.evaluations, 17 * 17 * 17);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        for (int r = 0; r < kCount; r += 2) {
            for (int g = 0; g < kCount; g += 2) {
                for (int b = 0; b < kCount; b += 2) {
                    ASSERT_EQ(at(half, r, g, b, c), at(full, r, g, b, c)) << r << " " << g << " " << b;
                }
            }
        }
        // Odd points are midpoints of their even neighbours along every odd axis. (32,31,32) is
        // odd only in green; (5,6,31) is odd in red and blue, so it uses (4,6,30) and (6,6,32).
        EXPECT_EQ(at(half, 1, 0, 0, c), midpoint(half, c, 0, 0, 0, 2, 0, 0));
        EXPECT_EQ(at(half, 1, 1, 1, c), midpoint(half, c, 0, 0, 0, 2, 2, 2));
        EXPECT_EQ(at(half, 32, 31, 32, c), midpoint(half, c, 32, 30, 32, 32, 32, 32));
        EXPECT_EQ(at(half, 5, 6, 31, c), midpoint(half, c, 4, 6, 30, 6, 6, 32));
    }
}

// With count 4 the last index, 3, is odd, so no even grid reaches the far corner; the result must
// equal the full-resolution table exactly.
TEST_P(HalfResolutionCube, EvenCountIsSampledAtFullResolution)
{
    const CurvedCube f;
    std::vector<uint16_t> full(3 * 64);
    std::vector<uint16_t> half(3 * 64);
    f.sampleToUint16(4, full.data(), GetParam(), 4095, false);
    f.sampleToUint16(4, half.data(), GetParam(), 4095, true);
    EXPECT_THAT(half, ElementsAreArray(full));
}

// Runs every fixture test once per layout.
INSTANTIATE_TEST_SUITE_P(BothOrders, HalfResolutionCube, testing::Values(LutOrderInterleaved, LutOrderPlanar));

} // namespace
} // namespace camera_image_core
