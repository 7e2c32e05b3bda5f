/*
 * Tests the log-to-log rendering, which maps one input code to three channel codes. The controls
 * are public fields. After setting pedestal, black gamma, white gain or lift, the tests call
 * updateDerived before evaluate, while knee is set and evaluated directly. Codes run from
 * kBlackCode up to 1.0.
 */
#include "ExpectCicSignal.h"
#include "lutFunc/cicTelu4.h"
#include "multicamMode/cicMulticamLog2LogRendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_image_core::multicam_mode {
namespace {

constexpr double kBlackCode = 0.09286412512218964;
// Equals 1 minus kBlackCode: the span of codes from black to full scale.
constexpr double kCodeSpan = 0.9071358748778103;

// Returns only the green output, the channel most checks look at.
double green(const MulticamLog2LogRendering& rendering, double code)
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    rendering.evaluate(&r, &g, &b, code);
    return g;
}

TEST(MulticamLog2LogRendering, DefaultsAreTheIdentity)
{
    const MulticamLog2LogRendering rendering;
    // 0.2784 is the breakpoint code that the black-gamma test uses, and the identity must hold
    // there too.
    for (double code : {0.0, kBlackCode, 0.2, 0.2784, 0.5, 0.9, 1.0}) {
        double out[3];
        rendering.evaluate(&out[0], &out[1], &out[2], code);
        for (double channel : out) {
            EXPECT_NEAR(channel, code, 1e-12) << code;
        }
    }
}

TEST(MulticamLog2LogRendering, FullKneeMapsWhiteTo0_4176)
{
    MulticamLog2LogRendering rendering;
    // A full knee sends code 1.0 to 0.4176, leaves 0.2 untouched and compresses 0.6 below that
    // ceiling.
    rendering.knee = 1.0;
    EXPECT_NEAR(green(rendering, 1.0), 0.4176, 1e-12);
    EXPECT_NEAR(green(rendering, 0.2), 0.2, 1e-12);
    EXPECT_LT(green(rendering, 0.6), 0.4176);
}

TEST(MulticamLog2LogRendering, PedestalLiftsBlackOnly)
{
    MulticamLog2LogRendering rendering;
    rendering.pedestalMaster = 1.0;
    rendering.updateDerived();
    // Pedestal 1 lifts black by a tenth of the code span, and 0.6 stays where it is.
    EXPECT_NEAR(green(rendering, kBlackCode), 0.1 * kCodeSpan + kBlackCode, 1e-12);
    EXPECT_NEAR(green(rendering, 0.6), 0.6, 1e-12);
    // The negative pedestal crosses black at q, so the black code is lowered.
    rendering.pedestalMaster = -1.0;
    rendering.updateDerived();
    EXPECT_LT(green(rendering, kBlackCode + 0.05), kBlackCode + 0.05);
    EXPECT_NEAR(green(rendering, 0.6), 0.6, 1e-12);
}

TEST(MulticamLog2LogRendering, BlackGammaLiftsShadowsAndKeepsBlack)
{
    MulticamLog2LogRendering rendering;
    rendering.blackGamma[1] = 1.0;
    rendering.updateDerived();
    // The breakpoint in normalised units is about (0.2784 - 0.0929) / 0.9071 = 0.2045. With black
    // gamma 1, a shadow x below it maps to breakpoint*sqrt(x/breakpoint), so x = 0.05 becomes
    // about 0.101.
    const double breakpoint = (0.2784 - kBlackCode) / kCodeSpan;
    const double x = 0.05;
    EXPECT_NEAR(green(rendering, x * kCodeSpan + kBlackCode),
                breakpoint * std::sqrt(x / breakpoint) * kCodeSpan + kBlackCode, 1e-12);
    EXPECT_NEAR(green(rendering, kBlackCode), kBlackCode, 1e-12);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // Only the green black gamma was set, so red stays at 0.15 while green rises.
    rendering.evaluate(&r, &g, &b, 0.15);
    EXPECT_NEAR(r, 0.15, 1e-12);
    EXPECT_GT(g, 0.15);
    // A master black gamma of either sign leaves black fixed.
    for (double amount : {-1.0, -0.4, 0.3}) {
        rendering.blackGammaMaster = amount;
        rendering.updateDerived();
        EXPECT_NEAR(green(rendering, kBlackCode), kBlackCode, 1e-12) << amount;
    }
}

TEST(MulticamLog2LogRendering, WhiteGainDoublesLinearLightAndClamps)
{
    MulticamLog2LogRendering rendering;
    rendering.whiteChannelGain[2] = 1.0;
    rendering.updateDerived();
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // A gain of 1 on blue doubles its linear light, so encoded 0.5 comes out as encoded 1.0, while
    // red is untouched.
    rendering.evaluate(&r, &g, &b, telu4Encode(0.5));
    EXPECT_NEAR(b, telu4Encode(1.0), 1e-12);
    EXPECT_NEAR(r, telu4Encode(0.5), 1e-12);
    // Code 1.0 doubled would pass full scale, so blue is clamped to exactly 1.0.
    rendering.evaluate(&r, &g, &b, 1.0);
    EXPECT_EQ(b, 1.0);
}

TEST(MulticamLog2LogRendering, CdlParametersByIdAndLift)
{
    MulticamLog2LogRendering rendering;
    // The id picks both the array and the channel: 3012 sets cdlSlope[1], 3001 sets cdlOffset[0]
    // and 3023 sets cdlPower[2].
    rendering.setCdlParameter(3012, 0.5);
    rendering.setCdlParameter(3001, 0.1);
    rendering.setCdlParameter(3023, 2.0);
    EXPECT_EQ(rendering.cdlSlope[1], 0.5);
    EXPECT_EQ(rendering.cdlOffset[0], 0.1);
    EXPECT_EQ(rendering.cdlPower[2], 2.0);
    for (unsigned id : {3000U, 3004U, 3010U, 3024U, 3031U, 0U}) {
        // Each of these ids raises a CicSignal with code 4 and the unknown-parameter message.
        TestSupport::expectCicSignal([&] { rendering.setCdlParameter(id, 7.0); }, 4, "Unknown CDL parameter.");
    }

    MulticamLog2LogRendering lifted;
    // A lift of 0.2 raises code 0 to 0.2 and leaves 1.0 at 1.0.
    lifted.liftMaster = 0.2;
    lifted.updateDerived();
    EXPECT_NEAR(green(lifted, 0.0), 0.2, 1e-12);
    EXPECT_NEAR(green(lifted, 1.0), 1.0, 1e-12);
}

} // namespace
} // namespace camera_image_core::multicam_mode
