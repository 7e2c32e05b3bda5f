/*
 * Checks how Quor2VideoLut, built on a Quor2TestCore, and Quor2VideoLookTransform render, by
 * sending single colours through LutFunc3D::evaluate. The target colour space picks SDR, PQ or HLG
 * rendering, and the tests check the switch, neutral greys, output bounds, the reference-white
 * rule and the chroma scale. The look-transform tests check that defaults keep greys and how
 * gamma, chroma gain and target settings act on colours and on isModified.
 */
#include "ExpectCicSignal.h"
#include "Quor2TestCore.h"
#include "lutFunc/cicL2PQ.h"
#include "quor2/cicQuor2VideoLookTransform.h"
#include "quor2/cicQuor2VideoLut.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_image_core {
namespace {

struct Rgb {
    double r, g, b;
};

// Evaluates one RGB triple through any LutFunc3D.
Rgb apply(const LutFunc3D& lut, const Rgb& in)
{
    Rgb out{};
    lut.evaluate(&out.r, &out.g, &out.b, in.r, in.g, in.b);
    return out;
}

class Quor2VideoLutTest : public ::testing::Test {
protected:
    TestSupport::Quor2TestCore m_core;
    Quor2VideoLut m_lut{&m_core};
};

TEST_F(Quor2VideoLutTest, TargetNameSwitchesBetweenSdrPqAndHlg)
{
    EXPECT_FALSE(m_lut.isPq());
    EXPECT_FALSE(m_lut.isHlg());
    const struct {
        int colorSpace;
        bool pq, hlg;
    } steps[] = {{5, true, false}, {6, false, true},  {1, false, false}, {6, false, true},
                 {5, true, false}, {0, false, false}, {8, false, false}};
    for (const auto& step : steps) {
        m_lut.setColorSpace(*m_core.getColorSpace(step.colorSpace));
        EXPECT_EQ(m_lut.isPq(), step.pq) << step.colorSpace;
        EXPECT_EQ(m_lut.isHlg(), step.hlg) << step.colorSpace;
    }
}

TEST_F(Quor2VideoLutTest, SdrGreysStayNeutralAndRenderingFollowsTheMode)
{
    const Rgb grey{0.45, 0.45, 0.45};
    const Rgb sdr = apply(m_lut, grey);
    EXPECT_NEAR(sdr.r, sdr.g, 1e-6);
    EXPECT_NEAR(sdr.b, sdr.g, 1e-6);
    EXPECT_GT(sdr.g, 0.0);
    EXPECT_LT(sdr.g, 1.0);

    m_lut.setColorSpace(*m_core.getColorSpace(5));
    const Rgb pq = apply(m_lut, grey);
    // Going back to colour space 0 gives exactly the SDR value again, so nothing from PQ rendering
    // lingers.
    EXPECT_NE(pq.g, sdr.g);
    m_lut.setColorSpace(*m_core.getColorSpace(0));
    const Rgb back = apply(m_lut, grey);
    EXPECT_EQ(back.g, sdr.g);
}

TEST_F(Quor2VideoLutTest, HdrLightStaysBetweenFloorAndPeak)
{
    const L2PQ pq;
    m_lut.setColorSpace(*m_core.getColorSpace(5));
    const double inputs[] = {0.0, 0.2, 0.7, 1.0};
    for (double r : inputs) {
        for (double b : inputs) {
            const Rgb out = apply(m_lut, {r, 0.5, b});
            for (double channel : {out.r, out.g, out.b}) {
                // Every PQ channel lies between the PQ code of 1e-7 and that of 0.1.
                EXPECT_LE(channel, pq.evaluate(0.1) + 1e-12);
                EXPECT_GE(channel, pq.evaluate(1e-7) - 1e-12);
            }
        }
    }
    m_lut.setColorSpace(*m_core.getColorSpace(6));
    for (double r : inputs) {
        const Rgb out = apply(m_lut, {r, 0.5, 1.0 - r});
        for (double channel : {out.r, out.g, out.b}) {
            EXPECT_GE(channel, 0.0);
            EXPECT_LE(channel, 1.0);
        }
    }
}

TEST_F(Quor2VideoLutTest, HdrNeedsAReferenceWhiteOf100Or200)
{
    m_lut.setColorSpace(*m_core.getColorSpace(5));
    m_lut.setReferenceWhite(200.0);
    EXPECT_NO_THROW(apply(m_lut, {0.6, 0.4, 0.2}));
    // The luma curve refuses the white; the video LUT keeps it and refuses to render HDR.
    try {
        m_lut.setReferenceWhite(150.0);
        ADD_FAILURE() << "a white of 150 was accepted by the luma curve";
    } catch (const CicSignal& signal) {
        // The curve raises code 3, yet the LUT keeps 150 and refuses to render with it.
        EXPECT_EQ(signal.getCode(), 3);
    }
    TestSupport::expectCicSignal([&] { apply(m_lut, {0.6, 0.4, 0.2}); }, 3, "Illegal value");
}

TEST_F(Quor2VideoLutTest, ToneCompressionRaisesTheChromaScale)
{
    EXPECT_DOUBLE_EQ(m_lut.getChromaScale(), 1.0);
    m_lut.setBlackGammaAndKnee(0.2, 0.5);
    // Black gamma 0.2 with knee 0.5 lifts the chroma scale from 1 to 1.1.
    EXPECT_NEAR(m_lut.getChromaScale(), 1.1, 1e-12);
}

TEST(Quor2VideoLookTransform, DefaultsKeepGreysAndMasterGammaSetsTheExponent)
{
    Quor2VideoLookTransform look;
    EXPECT_FALSE(look.isModified());
    const Rgb grey{0.5, 0.5, 0.5};
    const Rgb neutral = apply(look, grey);
    EXPECT_NEAR(neutral.r, neutral.g, 1e-6);
    EXPECT_NEAR(neutral.b, neutral.g, 1e-6);
    EXPECT_NEAR(neutral.g, 0.5, 0.02);

    look.setMasterGamma(2.0);
    EXPECT_TRUE(look.isModified());
    const Rgb lifted = apply(look, grey);
    // Master gamma 2 takes the square root of the neutral value, and channel gamma 0.5 on red
    // cancels it, since 2 × 0.5 = 1.
    EXPECT_NEAR(lifted.g, std::sqrt(neutral.g), 1e-9);

    look.setChannelGamma(0, 0.5);
    EXPECT_NEAR(apply(look, grey).r, neutral.r, 1e-9);

    look.setChromaGain(0.0);
    const Rgb greyed = apply(look, {0.7, 0.4, 0.3});
    // With chroma gain 0 the channels come out equal.
    EXPECT_NEAR(greyed.g, greyed.b, 1e-9);
    look.reset();
    EXPECT_FALSE(look.isModified());
}

TEST(Quor2VideoLookTransform, TargetMatrixDoesNotMarkAChange)
{
    TestSupport::Quor2TestCore core;
    Quor2VideoLookTransform look;
    // Setting only a target colour space leaves isModified false and keeps greys neutral within
    // 1e-4.
    look.setColorSpace(*core.getColorSpace(1));
    EXPECT_FALSE(look.isModified());
    const Rgb out = apply(look, {0.5, 0.5, 0.5});
    EXPECT_NEAR(out.r, out.g, 1e-4);
    EXPECT_NEAR(out.b, out.g, 1e-4);
}

} // namespace
} // namespace camera_image_core
