/*
 * Tests the display transfer curves: PQ, HLG, Pfwl, power and piecewise-linear, plus their shared
 * instances and the inverse wrapper. Most tests run a curve forward and back over dense sample
 * grids. Tolerances there combine an absolute floor with a relative part. A few tests pin exact
 * values at black, peak and the breakpoints.
 */
#include "lutFunc/cicInverseLutFunc.h"
#include "lutFunc/cicL2PQ.h"
#include "lutFunc/cicLinearInterpolator.h"
#include "lutFunc/cicPfwl.h"
#include "lutFunc/cicPowerFunc.h"
#include "lutFunc/cicSharedDisplayCurves.h"
#include "lutFunc3D/cicL2HLG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace camera_image_core {
namespace {

// count values evenly over [lo, hi].
std::vector<double> valuesBetween(double lo, double hi, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        // count must be at least 2; 1001 values over [0, 1] step by 0.001.
        values.push_back(lo + (hi - lo) * i / (count - 1));
    }
    return values;
}

// Linear light over [0, 1], dense near black where the curves are steep.
std::vector<double> linearLight()
{
    std::vector<double> values = valuesBetween(0.0, 1.0, 1001);
    // Adds geometric samples 1e-9, 1.7e-9, ... below 1e-3 after the even grid, so the list is not
    // sorted.
    for (double v = 1e-9; v < 1e-3; v *= 1.7) {
        values.push_back(v);
    }
    return values;
}

TEST(L2PQ, PrintedValuesAndMirroredNegatives)
{
    const L2PQ pq;
    // Linear 0 encodes not to 0 but to 0.8359375 raised to 78.84375, about 7.3e-7, and equality
    // here is exact.
    EXPECT_EQ(pq.evaluate(0.0), std::pow(0.8359375, 78.84375));
    EXPECT_NEAR(pq.evaluate(0.0), 7.3e-7, 0.01e-7);
    EXPECT_EQ(pq.evaluate(1.0), 1.0);
    EXPECT_NEAR(pq.inverse(0.5), 0.0092246, 1e-7);
    EXPECT_EQ(pq.inverse(1.0), 1.0);
    for (const double x : {0.01, 0.3, 1.0}) {
        EXPECT_EQ(pq.evaluate(-x), -pq.evaluate(x)) << x;
        EXPECT_EQ(pq.inverse(-x), -pq.inverse(x)) << x;
    }
}

TEST(L2PQ, DecodeInvertsEncodeOverTheWholeRange)
{
    const L2PQ pq;
    for (const double x : linearLight()) {
        // The bound is 1e-12 plus 1e-10 of x: about 1e-12 at x = 1e-9 and about 1e-10 at x = 1.
        EXPECT_NEAR(pq.inverse(pq.evaluate(x)), x, 1e-12 + 1e-10 * x) << x;
    }
    for (const double signal : valuesBetween(0.0, 1.0, 1001)) {
        // Signals below the code of linear 0 decode to 0.
        const double expected = signal < pq.evaluate(0.0) ? pq.evaluate(0.0) : signal;
        EXPECT_NEAR(pq.evaluate(pq.inverse(signal)), expected, 1e-12) << signal;
    }
}

TEST(L2PQ, SharedInverseIsThePqDecode)
{
    EXPECT_EQ(sharedInverseL2PQ.evaluate(1.0), 1.0);
    EXPECT_NEAR(sharedInverseL2PQ.evaluate(0.5), 0.00922, 1e-5);
    EXPECT_EQ(sharedInverseL2PQ.evaluate(0.5), sharedL2PQ.inverse(0.5));

    InverseLutFunc inverse(&sharedL2PQ);
    const Pfwl pfwl(2.0, 0.1);
    // setFunction replaces the wrapped curve, after which evaluate gives the new curve's inverse.
    inverse.setFunction(&pfwl);
    EXPECT_EQ(inverse.evaluate(0.5), pfwl.inverse(0.5));
}

TEST(L2HLG, SystemGammaFollowsThePeakLuminance)
{
    L2HLG hlg;
    EXPECT_EQ(hlg.getPeakLuminance(), 1000.0);
    EXPECT_EQ(hlg.getSystemGamma(), 1.2);
    EXPECT_NEAR(hlg.getSignalScale(), 12.000000292399305, 1e-14);
    hlg.setPeakLuminance(2000.0);
    EXPECT_NEAR(hlg.getSystemGamma(), 1.3264, 1e-4);
    EXPECT_DOUBLE_EQ(hlg.getSystemGamma(), 1.2 + 0.42 * std::log10(2.0));
    hlg.setPeakLuminance(100.0);
    // At 100 the test expects exactly 1.0, not the 0.78 that 1.2 + 0.42 * log10(100 / 1000) would
    // give.
    EXPECT_EQ(hlg.getSystemGamma(), 1.0);
}

TEST(L2HLG, BlackAndPeakWhiteEncodeTo0And1)
{
    const L2HLG hlg;
    double out[3];
    hlg.evaluate(&out[0], &out[1], &out[2], 0.0, 0.0, 0.0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0);
    // 1000 cd/m^2 on a 1000 cd/m^2 display.
    hlg.evaluate(&out[0], &out[1], &out[2], 0.1, 0.1, 0.1);
    // Linear input is on a scale where 1.0 is 10000 cd/m^2, so 0.1 is the 1000 cd/m^2 peak.
    for (const double v : out) {
        EXPECT_NEAR(v, 1.0, 1e-12);
    }
    // Negative light is clamped to black.
    hlg.evaluate(&out[0], &out[1], &out[2], 0.05, -0.01, 0.05);
    EXPECT_EQ(out[1], 0.0);
}

TEST(L2HLG, DecodeOfHalfSignalIsOneTwelfthBeforeTheOotf)
{
    const L2HLG hlg;
    double out[3];
    hlg.decode(&out[0], &out[1], &out[2], 0.5, 0.5, 0.5);
    // e is about 1/12. The expected value scales it by e^0.2 and by 0.1, the default peak on the
    // 10000 scale.
    const double e = 1.0 / hlg.getSignalScale();
    for (const double v : out) {
        EXPECT_DOUBLE_EQ(v, e * std::pow(e, 0.2) * 0.1);
    }
}

TEST(L2HLG, DecodeInvertsEncodeOverTheDisplayRange)
{
    for (const double peak : {1000.0, 2000.0, 400.0}) {
        L2HLG hlg;
        hlg.setPeakLuminance(peak);
        const double top = peak / 10000.0;
        for (const double v : valuesBetween(0.0, top, 101)) {
            // The channels differ so the colour is not grey. For top 0.1 and v 0.03 they are 0.03,
            // 0.025 and 0.07, all within [0, top].
            const double rgb[3] = {v, 0.5 * v + 0.1 * top, top - v};
            double signal[3];
            double back[3];
            hlg.evaluate(&signal[0], &signal[1], &signal[2], rgb[0], rgb[1], rgb[2]);
            hlg.decode(&back[0], &back[1], &back[2], signal[0], signal[1], signal[2]);
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(back[c], rgb[c], 1e-12) << peak << " " << v << " channel " << c;
            }
        }
    }
}

TEST(Pfwl, BreakpointsAndSlopesOfTheSharedCurves)
{
    EXPECT_DOUBLE_EQ(sharedPfwl2725.getBreakpoint(), 0.05623188405797101);
    EXPECT_DOUBLE_EQ(sharedPfwl2725.getSlope(), 12.007961436227765);
    EXPECT_EQ(getSharedPfwl2725(), &sharedPfwl2725);
    EXPECT_EQ(getSharedPfwl30(), &sharedPfwl30);

    const struct {
        const Pfwl& curve;
        double power;
        double offset;
    } cases[] = {{sharedPfwl2725, 2.725, 0.097}, {sharedPfwl30, 3.0, 0.112}, {sharedPfwl36, 3.6, 0.225}};
    for (const auto& c : cases) {
        const double b = c.curve.getBreakpoint();
        EXPECT_EQ(c.curve.getPower(), c.power);
        // The breakpoint is offset / (power - 1): for the 2.725 curve, 0.097 / 1.725 = 0.0562319.
        EXPECT_DOUBLE_EQ(b, c.offset / (c.power - 1.0));
        // The linear segment meets the power segment with the same value and derivative.
        const double power = std::pow((b + c.offset) / (1.0 + c.offset), c.power);
        // The derivative of ((x + offset) / (1 + offset))^power at b is expressed through its
        // value: power * value / (b + offset).
        const double powerSlope = c.power * power / (b + c.offset);
        EXPECT_NEAR(b / c.curve.getSlope(), power, 1e-15) << c.power;
        EXPECT_NEAR(1.0 / c.curve.getSlope(), powerSlope, 1e-12) << c.power;
        EXPECT_NEAR(c.curve.evaluate(b - 1e-12), c.curve.evaluate(b + 1e-12), 1e-12) << c.power;
        // The looser 1e-10 allows for the inverse's slope there, getSlope(), about 12 for the
        // 2.725 curve.
        EXPECT_NEAR(c.curve.inverse(power - 1e-12), c.curve.inverse(power + 1e-12), 1e-10) << c.power;
    }
}

TEST(Pfwl, InverseAndEvaluateUndoEachOtherOverTheWholeRange)
{
    for (const Pfwl* curve : {&sharedPfwl2725, &sharedPfwl30, &sharedPfwl36}) {
        for (const double v : linearLight()) {
            EXPECT_NEAR(curve->evaluate(curve->inverse(v)), v, 1e-14 + 1e-13 * v) << curve->getPower() << " " << v;
            EXPECT_NEAR(curve->inverse(curve->evaluate(v)), v, 1e-14 + 1e-13 * v) << curve->getPower() << " " << v;
        }
    }
}

TEST(PowerFunc, ZeroAtAndBelowZeroAndInvertible)
{
    const PowerFunc gamma(2.4);
    EXPECT_EQ(gamma.evaluate(-0.1), 0.0);
    EXPECT_EQ(gamma.evaluate(0.0), 0.0);
    EXPECT_EQ(gamma.inverse(-0.1), 0.0);
    EXPECT_EQ(gamma.evaluate(0.5), std::pow(0.5, 2.4));
    for (const double v : linearLight()) {
        EXPECT_NEAR(gamma.inverse(gamma.evaluate(v)), v, 1e-15 + 1e-14 * v) << v;
    }
}

TEST(LinearInterpolator, WirelessVideoPresetThroughItsKnots)
{
    const WirelessVideoOptimized curve;
    // The curve is 0 up to 0.0625 and 1 from 1.0 on, and inputs outside [0, 1] are held at the
    // ends.
    const struct {
        double x;
        double y;
    } cases[] = {{-1.0, 0.0}, {0.0, 0.0},     {0.05, 0.0},    {0.0625, 0.0}, {0.3125, 0.5}, {0.4375, 0.6875},
                 {0.5, 0.75}, {0.625, 0.875}, {0.75, 0.9375}, {1.0, 1.0},    {2.0, 1.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(curve.evaluate(c.x), c.y) << c.x;
    }
}

TEST(LinearInterpolator, EqualKnotsGiveTheLeftValueNotNaN)
{
    const uint16_t abscissae[] = {0, 0, 10, 10};
    const uint8_t values[] = {3, 7, 9, 1};
    // Knots 0, 0, 10, 10 and values 3, 7, 9, 1, each over 10, give points (0, 0.3), (0, 0.7), (1,
    // 0.9), (1, 0.1).
    const LinearInterpolator curve(abscissae, values, 10, 10, 4);
    EXPECT_EQ(curve.evaluate(0.0), 0.3);
    // 0.5 lies between (0, 0.7) and (1, 0.9), giving 0.8; at each doubled knot the left value
    // wins.
    EXPECT_DOUBLE_EQ(curve.evaluate(0.5), 0.8);
    EXPECT_EQ(curve.evaluate(1.0), 0.9);
    // Past the last knot and before the first, the end values 0.1 and 0.3 hold.
    EXPECT_EQ(curve.evaluate(1.5), 0.1);
    EXPECT_EQ(curve.evaluate(-1.0), 0.3);
}

TEST(LinearInterpolator, WithoutKnotsItIsTheIdentityAndOneKnotIsConstant)
{
    const uint16_t abscissae[] = {8};
    const uint8_t values[] = {4};
    // A null knot array, a null value array or a zero count each leave the input unchanged.
    EXPECT_EQ(LinearInterpolator(nullptr, values, 16, 16, 1).evaluate(0.7), 0.7);
    EXPECT_EQ(LinearInterpolator(abscissae, nullptr, 16, 16, 1).evaluate(0.7), 0.7);
    EXPECT_EQ(LinearInterpolator(abscissae, values, 16, 16, 0).evaluate(0.7), 0.7);
    // One knot at 8 / 16 with value 4 / 16 gives 0.25 everywhere.
    const LinearInterpolator single(abscissae, values, 16, 16, 1);
    for (const double x : {0.0, 0.5, 1.0}) {
        EXPECT_EQ(single.evaluate(x), 0.25) << x;
    }
}

} // namespace
} // namespace camera_image_core
