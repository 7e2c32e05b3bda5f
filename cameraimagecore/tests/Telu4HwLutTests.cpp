/*
 * Checks the shared Telu4 hardware-LUT configuration and a LUT built from it over a Telu4 curve at
 * index 800. It covers the section layout, the CIC signals that refuse bad configurations, knot
 * positions, the sparse LUT and the fixed-point gain. The LUT is handed the curve by address, so
 * its gain follows later exposure-index changes made on the curve.
 */
#include "ExpectCicSignal.h"
#include "lutFunc/cicTelu4.h"
#include "lutFunc/cicTelu4HwLut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

TEST(Telu4HwLutConfig, SharedConfigurationInInputUnits)
{
    const Telu4HwLutConfig& config = telu4HwLutConfig;
    EXPECT_EQ(config.sectionCount, 18);
    EXPECT_EQ(config.sectionStart[0], 0);
    EXPECT_EQ(config.sectionStart[1], 256);
    EXPECT_EQ(config.sectionStart[2], 512);
    EXPECT_EQ(config.sectionStart[17], 16777216);
    // stepBits are log2 of the knot spacing: section 0 spans 0 to 256 in one 2^8 step, and section
    // 1 steps by 2^2, giving knots 256, 260, 264.
    const int expectedSteps[18] = {8, 2, 2, 2, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 24};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(config.stepBits[i], expectedSteps[i]) << "section " << i;
    }
}

TEST(Telu4HwLutConfig, RefusesMoreThan18SectionsAndStepsBelowOneUnit)
{
    const std::vector<int> table(19, 0);
    // Each config is a temporary inside the lambda, so only its constructor's signal is checked.
    expectCicSignal([&] { Telu4HwLutConfig(4, 2, 6, 19, table.data(), table.data()); }, ErrorCodeIllegalValue,
                    "Number of sections exceeds maximum allowed value");
    const int starts[1] = {0};
    const int steps[1] = {1};
    expectCicSignal([&] { Telu4HwLutConfig(0, 2, 6, 1, starts, steps); }, ErrorCodeIllegalValue,
                    "Section step below one input unit");
}

TEST(Telu4HwLut, SharedConfigurationGives995KnotsFromZeroToFullScale)
{
    const Telu4 curve(telu4Params, 800.0);
    const Telu4HwLut lut(telu4HwLutConfig, &curve);
    ASSERT_EQ(lut.getKnotCount(), 995);
    EXPECT_EQ(lut.getSegmentCount(), 994);
    const auto knots = lut.getKnots();
    EXPECT_EQ(knots[0], 0.0);
    EXPECT_EQ(knots[1], 256.0);
    EXPECT_EQ(knots[2], 260.0);
    EXPECT_EQ(knots[3], 264.0);
    EXPECT_EQ(knots[993], 16777216.0);
    // The final knot is 2^25 - 1, one short of 16777216 + 2^24.
    EXPECT_EQ(knots[994], 33554431.0);
}

TEST(Telu4HwLut, SparseLutEndsAtTheFullScaleCodeWithWidthsOfAtMost63)
{
    const Telu4 curve(telu4Params, 800.0);
    Telu4HwLut lut(telu4HwLutConfig, &curve);
    std::vector<int32_t> widths(994, -1);
    std::vector<int32_t> positions(994, -1);
    lut.getSparseLut(10, widths.data(), positions.data());
    // The last segment sits at the full-scale code 1023 times 4 and has zero width.
    EXPECT_EQ(positions[993], 4 * 1023);
    EXPECT_EQ(widths[993], 0);
    for (int k = 0; k < 993; ++k) {
        EXPECT_LE(widths[k], 63) << "segment " << k;
        EXPECT_GE(widths[k], 0) << "segment " << k;
        EXPECT_LE(positions[k], positions[k + 1]) << "segment " << k;
    }
    // Input 1024 is 64 after the offset, so the scaled linear value is just the curve's offset.
    EXPECT_DOUBLE_EQ(lut.toScaledLinear(1024.0), 64.0);
    EXPECT_DOUBLE_EQ(lut.toScaledLinear(16.0 * 65.0), 64.0 + 262128.0 / 260991.0);
}

TEST(Telu4HwLut, GainHas15FractionBitsAndIsCapped)
{
    Telu4 curve(telu4Params, 800.0);
    const Telu4HwLut lut(telu4HwLutConfig, &curve);
    // Gain 1 is 2^15 = 32768; index 400 halves it, and index 8000 would give 327680, which is
    // above the 2^18 - 1 = 262143 cap.
    EXPECT_EQ(lut.getGain(), 32768);
    curve.setExposureIndex(400.0);
    EXPECT_EQ(lut.getGain(), 16384);
    curve.setExposureIndex(8000.0);
    EXPECT_EQ(lut.getGain(), 262143);
    curve.setExposureIndex(1.0e12);
    EXPECT_EQ(lut.getGain(), 262143);
}

} // namespace
} // namespace camera_image_core
