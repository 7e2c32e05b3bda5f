/*
 * Tests the fixed-point side of filter banks and the vector helpers used to design them.
 * quantizeFilterCoefficients must scale a filter so its integer taps sum to 2 to the bits. It
 * corrects rounding by walking a rounding offset, hands any remaining difference to a single tap,
 * and fails when a tap exceeds the allowed width. quantizeFilterBank does this for every phase and
 * copies the layout. The rest covers unity banks, reset, the Hamming window, sinc and full
 * convolution.
 */
#include "auraCalc/cicAuraFilterT.h"
#include "cicVectorUtils.h"
#include "error/cicExceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

struct QuantizeCase {
    const char* behaviour;
    std::vector<double> coefficients;
    uint32_t bits;
    std::vector<int32_t> expected;
};

TEST(QuantizeFilterCoefficients, RoundsToFixedPointThatSumsToTheTarget)
{
    const QuantizeCase cases[] = {
        {"normalised exactly, no residual", {1, 2, 1}, 8, {64, 128, 64}},
        {"zero gain gives zeros", {1, -1}, 8, {0, 0}},
        {"empty stays empty", {}, 8, {}},
        {"one short: the first largest tap is raised", {1, 1, 1}, 8, {86, 85, 85}},
        {"one over: the first largest tap is lowered", {0.3, 0.3, 0.3, 0.1}, 4, {4, 5, 5, 2}},
        // Rounded at offset 0.5 the taps sum to 18, at 0.4 to 13: the walk settles at 0.425 (15)
        // and the residual goes to the largest tap.
        {"offset walk that ends", {6, 1, 1, 6, 6, 7}, 4, {3, 1, 1, 3, 3, 5}},
    };
    for (const QuantizeCase& c : cases) {
        // The third argument, 16, is the allowed width and is wide enough that no case here fails.
        // At 8 bits the target is 256: {1, 1, 1} gives 85.33 each and rounds to a total of 255, so
        // the first tap becomes 86. At 4 bits, {0.3, 0.3, 0.3, 0.1} gives 4.8, 4.8, 4.8 and 1.6,
        // which round to 17 against 16, so the first 5 drops to 4.
        EXPECT_EQ(quantizeFilterCoefficients(c.coefficients, c.bits, 16), c.expected) << c.behaviour;
    }
}

TEST(QuantizeFilterCoefficients, TapsThatRoundTogetherStillEnd)
{
    // Nine equal taps: every offset rounds them all alike, to 252 or to 261, never within one of
    // 256. The walk is cut short and the residual goes to the first tap.
    const std::vector<int32_t> taps = quantizeFilterCoefficients(std::vector<double>(9, 1.0), 8, 8);
    ASSERT_EQ(taps.size(), 9u);
    EXPECT_EQ(std::accumulate(taps.begin(), taps.end(), 0), 256);
    EXPECT_EQ(std::count(taps.begin() + 1, taps.end(), taps[1]), 8);
}

TEST(QuantizeFilterCoefficients, TapAboveTheBufferWidthWarnsAndFails)
{
    testing::internal::CaptureStdout();
    try {
        // With width 6 the limit is 64, but the middle tap needs 128 of 256, so a warning is
        // printed before code 5 is thrown. A tap equal to 2 to the width still passes, as the {0,
        // 0, 1} case at 256 shows.
        quantizeFilterCoefficients({1, 2, 1}, 8, 6);
        ADD_FAILURE() << "expected code 5";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), 5);
        EXPECT_STREQ(signal.getMessage(), "Bit depth of filter coefficient is bigger than buffer size in FPGA");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: Filter coefficient is bigger than allowed, coefficient is: 128 > allowed: 64\n");
    // maxBits equal to bits never fails for non-negative kernels.
    EXPECT_EQ(quantizeFilterCoefficients({0, 0, 1}, 8, 8), (std::vector<int32_t>{0, 0, 256}));
}

TEST(QuantizeFilterBank, CopiesTheLayoutAndQuantisesEveryPhase)
{
    FilterT<double> source;
    source.coefficients = {{1, 2, 1}, {0, 1, 0}};
    source.phases = {-0.25, 0.25};
    source.steps = {2.0};
    source.sequence = {128, 1};
    FilterT<int32_t> destination;
    // 8 is the coefficient bit count kept in destination.bits, and 10 is the allowed width.
    quantizeFilterBank(8, 10, source, destination);
    EXPECT_EQ(destination.coefficients, (std::vector<std::vector<int32_t>>{{64, 128, 64}, {0, 256, 0}}));
    EXPECT_EQ(destination.phases, source.phases);
    EXPECT_EQ(destination.steps, source.steps);
    EXPECT_EQ(destination.sequence, source.sequence);
    EXPECT_EQ(destination.bits, 8u);

    source.phases.push_back(0.5); // a phase without coefficients
    // A phase without a coefficient row makes the call throw std::out_of_range.
    EXPECT_THROW(quantizeFilterBank(8, 10, source, destination), std::out_of_range);
}

TEST(FilterT, UnityBankAndReset)
{
    FilterT<double> bank;
    bank.phases = {0.0};
    // Builds 3 phases of 4 taps, each an impulse at index 2, with a single step of 1.0; the phases
    // already set are left alone.
    initUnityFilterT(3, 4, bank);
    EXPECT_EQ(bank.coefficients, (std::vector<std::vector<double>>(3, {0, 0, 1, 0})));
    EXPECT_EQ(bank.steps, std::vector<double>{1.0});
    EXPECT_EQ(bank.phases, std::vector<double>{0.0});

    bank.bits = 5;
    bank.reset();
    EXPECT_TRUE(bank.coefficients.empty() && bank.phases.empty() && bank.steps.empty() && bank.sequence.empty());
    EXPECT_EQ(bank.bits, 0u);
}

TEST(VectorUtils, HammingWindowIsSymmetric)
{
    // For 4 points the window is 0.54 - 0.46 cos(2 pi i / 3), which gives 0.08 at the ends and
    // 0.77 inside.
    const std::vector<double> window = hammingWindow(4);
    const double expected[] = {0.08, 0.77, 0.77, 0.08};
    ASSERT_EQ(window.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(window[i], expected[i], 1e-15) << i;
    }
    const std::vector<double> odd = hammingWindow(9);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(odd[i], odd[8 - i]) << i;
    }
    // An odd length has a true centre sample, where the window reaches 1.0.
    EXPECT_DOUBLE_EQ(odd[4], 1.0);
}

TEST(VectorUtils, SincAndConvolution)
{
    // The three samples fall on whole offsets, so only the middle one is non-zero. At offset 0.5
    // the value is sin(pi/2)/(pi/2) = 2/pi.
    const std::vector<double> sinc = sincVector(3, 1, 0);
    ASSERT_EQ(sinc.size(), 3u);
    EXPECT_NEAR(sinc[0], 0.0, 1e-16);
    EXPECT_EQ(sinc[1], 1.0);
    EXPECT_NEAR(sinc[2], 0.0, 1e-16);
    EXPECT_NEAR(sincVector(1, 0, 0.5)[0], 2.0 / 3.14159265358979323846, 1e-15);

    // Full convolution gives 2 + 3 - 1 = 4 values, and an empty input gives an empty result.
    EXPECT_EQ(convolve({1, 2}, {1, 1, 1}), (std::vector<double>{1, 3, 3, 2}));
    EXPECT_TRUE(convolve({}, {1}).empty());
}

} // namespace
} // namespace camera_image_core
