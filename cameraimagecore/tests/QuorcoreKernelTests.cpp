/*
 * Checks how QUORCORE kernels are converted and looked up. roundPreservingSum turns a row of
 * doubles into integers whose sum equals the rounded target. quantiseKernelRow first scales a row
 * by 2^fractionBits and then range-checks each tap against a signed bit width. QuorcoreHandler
 * returns float or integer kernel sets for a ratio from the dataset, and fills empty red and blue
 * kernels from green. Failures arrive as CicSignal exceptions whose code and message the tests
 * pin. A last test checks how QuorcoreLogInverseWithWhiteBalance samples three curves of different
 * lengths and applies an offset and gains.
 */
#include "QuorcoreTestDataset.h"

#include "error/cicExceptions.h"
#include "quorcore/cicQuorcore.h"
#include "quorcore/cicQuorcoreKernelConvert.h"
#include "quorcore/cicQuorcoreLogInverseWithWhiteBalance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every value is rounded, and the gap to the rounded target is then moved one unit at a time. In
// the first case each 1.4 becomes 1, so the sum of 3 is one short of round(4.2) = 4, and with
// equal fractions the first entry takes the unit.
TEST(QuorcoreKernelConvert, RoundingKeepsTheSum)
{
    const struct {
        const char* behaviour;
        std::vector<double> values;
        double target;
        std::vector<int32_t> expected;
    } cases[] = {
        {"equal fractions raise the first entry", {1.4, 1.4, 1.4}, 4.2, {2, 1, 1}},
        {"equal fractions lower the last entry", {1.6, 1.6, 1.6}, 4.8, {2, 2, 1}},
        {"the entry that lost most is raised", {0.3, 0.3, 0.4}, 1.0, {0, 0, 1}},
        {"the entry that gained most is lowered", {0.6, 1.7, 0.8}, 3.1, {0, 2, 1}},
        {"no residual, no change", {-0.6, 0.6, 1.0}, 1.0, {-1, 1, 1}},
        {"a residual beyond the count goes round again", {0.0, 0.0}, 5.0, {3, 2}},
        {"a negative residual beyond the count", {0.0, 0.0}, -3.0, {-1, -2}},
        {"no values", {}, 3.0, {}},
    };
    // A gap larger than the entry count goes round the entries again: five units over {0, 0} give
    // 3 and 2. A target of -3 takes units away starting from the last entry, giving -1 and -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        EXPECT_EQ(roundPreservingSum(c.values, c.target), c.expected);
    }
    // 3e9 rounds past the int32_t range, so the call throws.
    EXPECT_THROW(roundPreservingSum({3e9}, 3e9), CicSignal);
}

// Each tap is multiplied by 2^fractionBits and rounded with the sum kept, so 0.25 at 2 fraction
// bits gives 1. The bit width is a signed range: 8 bits hold -128 to 127, which is why 127 and
// -128 pass below.
TEST(QuorcoreKernelConvert, RowsAreScaledRoundedAndRangeChecked)
{
    EXPECT_THAT(quantiseKernelRow({0.25, 0.25, 0.25, 0.25}, 2, 8), ElementsAre(1, 1, 1, 1));
    EXPECT_THAT(quantiseKernelRow({0.3, 0.3, 0.4}, 0, 8), ElementsAre(0, 0, 1));
    EXPECT_THAT(quantiseKernelRow({-0.6, 0.6, 1.0}, 0, 8), ElementsAre(-1, 1, 1));
    EXPECT_THAT(quantiseKernelRow({127.0 / 256, -0.5}, 8, 8), ElementsAre(127, -128));
    // An empty row is accepted and stays empty.
    EXPECT_THAT(quantiseKernelRow({}, 8, 1), IsEmpty());

    const struct {
        const char* behaviour;
        std::vector<double> row;
        uint32_t fractionBits, bitWidth;
    } refused[] = {
        {"128 does not fit 8 bits", {0.5}, 8, 8},
        {"-129 does not fit 8 bits", {-129.0 / 256}, 8, 8},
        {"no 32-bit tap holds 2^40", {1.0}, 40, 64},
        {"fraction bits beyond any double", {1.0}, 5000, 32},
    };
    // Every refusal carries code 5, the same message and a location in the converter's source
    // file. A call that throws nothing is marked as a failure.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.behaviour);
        try {
            quantiseKernelRow(c.row, c.fractionBits, c.bitWidth);
            ADD_FAILURE() << "accepted";
        } catch (const CicSignal& signal) {
            EXPECT_EQ(signal.getCode(), 5);
            EXPECT_STREQ(signal.getMessage(),
                         "QUORCORE decomposition kernel does not match the bit width. Check the hardware options!");
            EXPECT_THAT(signal.getLocation(), ::testing::StartsWith("quorcore/cicQuorcoreKernelConvert.cpp:"));
        }
    }

    std::vector<std::vector<int32_t>> out;
    try {
        // An empty kernel list is refused with code 5 and a message of its own.
        quantiseKernel({}, 8, 10, out);
        ADD_FAILURE() << "accepted";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), 5);
        EXPECT_STREQ(signal.getMessage(), "QUORCORE decomposition with length 0 in the dataset!");
    }
}

struct KernelFixture : ::testing::Test {
    KernelFixture()
    {
        DrwKernelSetRecord& reconstruction = dataset.ratios[{2, 1}].reconstructionKernels;
        reconstruction.greenLowPass = {{0.25, 0.5, 0.25}, {0.5, 0.5}};
        reconstruction.greenLowPassFirstFilteringPosition = 1.5;
        reconstruction.greenHighPass = {{-0.5, 0.5}};
        reconstruction.greenHighPassFirstFilteringPosition = -0.5;

        DrwKernelSetRecord& decomposition = dataset.ratios[{2, 1}].decompositionKernels;
        // The copy is taken before the colour kernels are added, so green kernels and positions
        // match in both sets.
        decomposition = reconstruction;
        decomposition.redLowPass = {{0.125, 0.875}};
        decomposition.redLowPassFirstFilteringPosition = 2.0;
        decomposition.blueLowPass = {{0.875, 0.125}};
        decomposition.blueLowPassFirstFilteringPosition = 3.0;
        decomposition.redHighPass = {{1.0 / 3, 1.0 / 3, 1.0 / 3}};
        decomposition.redHighPassFirstFilteringPosition = 4.0;
        decomposition.blueHighPass = {{-1.0}};
        decomposition.blueHighPassFirstFilteringPosition = 5.0;

        dataset.ratios[{3, 1}].reconstructionKernels = decomposition;
    }

    QuorcoreDatasetRecord dataset = TestSupport::makeQuorcoreDataset();
    QuorcoreHandler handler{&dataset};
};

// An empty colour kernel comes back as the green kernel, with green's start position. A ratio with
// no dataset entry fails with code 6 and a message naming that ratio.
TEST_F(KernelFixture, FloatKernelsWithGreenStandingInForMissingColours)
{
    QuorcoreKernelSets<float> out;
    handler.getReconstructionKernels(2, 1, out);
    EXPECT_THAT(out.greenLowPass, ElementsAre(ElementsAre(0.25f, 0.5f, 0.25f), ElementsAre(0.5f, 0.5f)));
    EXPECT_EQ(out.redLowPass, out.greenLowPass);
    EXPECT_EQ(out.blueLowPass, out.greenLowPass);
    EXPECT_EQ(out.redLowPassPosition, 1.5f);
    EXPECT_EQ(out.blueLowPassPosition, 1.5f);
    EXPECT_EQ(out.redHighPass, out.greenHighPass);
    EXPECT_EQ(out.blueHighPassPosition, -0.5f);

    handler.getReconstructionKernels(3, 1, out);
    EXPECT_THAT(out.redLowPass, ElementsAre(ElementsAre(0.125f, 0.875f)));
    EXPECT_EQ(out.blueLowPassPosition, 3.0f);
    EXPECT_THAT(out.blueHighPass, ElementsAre(ElementsAre(-1.0f)));
    EXPECT_EQ(out.redHighPassPosition, 4.0f);

    try {
        handler.getReconstructionKernels(4, 1, out);
        ADD_FAILURE() << "accepted";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), 6);
        EXPECT_STREQ(signal.getMessage(), "No known QUORCORE reconstruction kernel set exists for the ratio "
                                          "ratio_full_resolution / ratio_low_resolution: 4/1");
    }
}

// The integer getters read ratio 2/1 whatever their arguments. The first argument scales as
// fraction bits (0.25 at 2 gives 1, 0.125 at 3 gives 1), the second sets the tap width, and each
// row is rounded on its own with its sum kept.
TEST_F(KernelFixture, IntegerKernelsOfTwoToOneAreQuantisedPerRow)
{
    QuorcoreKernelSets<int32_t> out;
    handler.getReconstructionKernelsInt(2, 8, out);
    EXPECT_THAT(out.greenLowPass, ElementsAre(ElementsAre(1, 2, 1), ElementsAre(2, 2)));
    EXPECT_EQ(out.redLowPass, out.greenLowPass);
    EXPECT_EQ(out.blueHighPass, out.greenHighPass);
    EXPECT_EQ(out.blueHighPassPosition, -0.5f);

    handler.getDecompositionKernelsInt(3, 8, out);
    EXPECT_THAT(out.redLowPass, ElementsAre(ElementsAre(1, 7)));
    EXPECT_THAT(out.blueLowPass, ElementsAre(ElementsAre(7, 1)));
    EXPECT_THAT(out.redHighPass, ElementsAre(ElementsAre(3, 3, 2))); // 8/3 each, sum 8
    EXPECT_THAT(out.blueHighPass, ElementsAre(ElementsAre(-8)));
    EXPECT_EQ(out.blueHighPassPosition, 5.0f);

    // A tap too wide fails after the kernels before it were converted.
    QuorcoreKernelSets<int32_t> partial;
    // With 2 fraction bits in 3 bits, taps must lie in -4 to 3. Green and red low-pass fit, so the
    // throw comes from a later kernel, and red high-pass is left empty.
    EXPECT_THROW(handler.getDecompositionKernelsInt(2, 3, partial), CicSignal);
    EXPECT_THAT(partial.greenLowPass, ElementsAre(ElementsAre(1, 2, 1), ElementsAre(2, 2)));
    EXPECT_THAT(partial.redLowPass, ElementsAre(ElementsAre(1, 3)));
    EXPECT_THAT(partial.redHighPass, IsEmpty());
}

TEST_F(KernelFixture, IntegerKernelsNeedTheTwoToOneRatio)
{
    // Once 2/1 is erased, both integer getters fail with code 6 and name 2/1, even though 8 and 10
    // name no ratio.
    dataset.ratios.erase({2, 1});
    QuorcoreKernelSets<int32_t> out;
    const struct {
        bool reconstruction;
        const char* message;
    } cases[] = {
        {true, "No known QUORCORE reconstruction kernel set exists for the ratio ratio_full_resolution / "
               "ratio_low_resolution: 2/1"},
        {false, "No known QUORCORE decomposition kernel set exists for the ratio ratio_full_resolution / "
                "ratio_low_resolution: 2/1"},
    };
    for (const auto& c : cases) {
        try {
            c.reconstruction ? handler.getReconstructionKernelsInt(8, 10, out)
                             : handler.getDecompositionKernelsInt(8, 10, out);
            ADD_FAILURE() << "accepted";
        } catch (const CicSignal& signal) {
            EXPECT_EQ(signal.getCode(), 6);
            EXPECT_STREQ(signal.getMessage(), c.message);
        }
    }
}

TEST(QuorcoreLogInverseWithWhiteBalance, EachCurveIsIndexedAndClampedByItsOwnLength)
{
    const std::vector<double> green{0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    const std::vector<double> red{0.1, 0.3, 0.9};
    const std::vector<double> blue{0.2, 0.4, 0.6};
    quorcore::QuorcoreLogInverseWithWhiteBalance function;
    function.setCurves(&red, &green, &blue);
    const struct {
        double x;
        double r, g, b;
    } cases[] = {
        {0.0, 0.1, 0.0, 0.2}, {0.24, 0.1, 0.2, 0.2}, {0.25, 0.3, 0.3, 0.4}, {0.5, 0.3, 0.5, 0.4},
        {1.0, 0.9, 1.0, 0.6}, {-0.5, 0.1, 0.0, 0.2}, {1.5, 0.9, 1.0, 0.6},
    };
    for (const auto& c : cases) {
        // Outputs start at -1, so a channel the call failed to write would not match.
        double r = -1, g = -1, b = -1;
        function.evaluate(&r, &g, &b, c.x);
        EXPECT_THAT((std::vector<double>{r, g, b}), ElementsAre(c.r, c.g, c.b)) << c.x;
    }

    // Gains scale about the offset: with offset 0.1 and red gain 2 the entry 0.3 becomes 0.5.
    function.setOffset(0.1);
    // Each channel becomes offset + gain * (entry - offset). Blue at x = 0.5 reads 0.4 and gives
    // 0.1 + 0.5 * 0.3 = 0.25, while green with gain 1 stays at 0.5.
    function.setGains(2.0, 1.0, 0.5);
    double r = 0, g = 0, b = 0;
    function.evaluate(&r, &g, &b, 0.5);
    EXPECT_THAT(r, DoubleNear(0.5, 1e-15));
    EXPECT_THAT(g, DoubleNear(0.5, 1e-15));
    EXPECT_THAT(b, DoubleNear(0.25, 1e-15));
}

} // namespace
} // namespace camera_image_core
