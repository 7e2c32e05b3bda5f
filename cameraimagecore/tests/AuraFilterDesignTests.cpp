/*
 * Tests the stand-alone pieces the Aura calculators build on. These are rational approximation of
 * the scale ratio, the tuned cutoff tables and the detail-based cutoff, kernel blending from a
 * loaded filter bank, the uniform and hardware phase layouts, and the design of one windowed
 * filter per phase. Each function is driven directly with small hand-checked inputs, so a failure
 * points at one step rather than at a whole bank.
 */
#include "auraCalc/cicAuraCutoffTables.h"
#include "auraCalc/cicAuraFilterDesign.h"
#include "auraCalc/cicAuraPhaseDesign.h"
#include "cicFilterSelection.h"
#include "error/cicExceptions.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace camera_image_core::aura_calc {
namespace {

// Describes one approximateRatio call: the phase budget, the exact m/n, and the pair expected
// back.
struct RatioCase {
    const char* behaviour;
    uint32_t budget, m, n, expectedM, expectedN;
};

TEST(ApproximateRatio, BestRatioNotAboveTheExactOneWithinTheBudget)
{
    const RatioCase cases[] = {
        {"equal errors keep the smallest denominator", 32, 1000, 999, 1, 1},
        {"downscaling", 8, 100, 37, 8, 3},
        {"upscaling", 32, 10, 33, 3, 10},
        {"upscaling beyond the budget leaves no input step", 32, 1, 33, 0, 1},
    };
    for (const RatioCase& c : cases) {
        uint32_t m = c.m;
        uint32_t n = c.n;
        // Rewrites m and n in place. For 100/37, about 2.703, a budget of 8 gives 8/3, about
        // 2.667, which stays below the exact value. For 10/33, about 0.303, a budget of 32 gives
        // 3/10 = 0.3.
        approximateRatio(c.budget, m, n);
        EXPECT_EQ(m, c.expectedM) << c.behaviour;
        EXPECT_EQ(n, c.expectedN) << c.behaviour;
    }
}

// The cubic of a tuned row at a ratio, straight from the row's printed coefficients.
double tunedCutoff(const double (&row)[4], double ratio)
{
    // The cubic is in b = ratio - 0.8, so at ratio 0.8 only the constant row[3] remains; at ratio
    // 0.5, b is -0.3.
    const double b = ratio - 0.8;
    return row[0] * b * b * b + row[1] * b * b + row[2] * b + row[3];
}

TEST(CutoffTables, TunedRowsAndTheRuleOfTheLastCoefficient)
{
    const AuraCutoffTable* texture = selectCutoffTable(FilterEffectTexture, ColorSpaceChannelLuma);
    const AuraCutoffTable* smoothLuma = selectCutoffTable(FilterEffectSmooth, ColorSpaceChannelLuma);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(smoothLuma, nullptr);
    // Texture shares one table for luma and chroma, while the smooth effect has a table only for
    // luma.
    EXPECT_EQ(selectCutoffTable(FilterEffectTexture, ColorSpaceChannelChroma), texture);
    EXPECT_EQ(selectCutoffTable(FilterEffectSmooth, ColorSpaceChannelChroma), nullptr);
    EXPECT_EQ(texture->offset, 0.8);

    const double textureRows[][4] = {{2.115943592, 0.8916754221, 0.2024143571, 0.56},
                                     {0.9608317116, -0.2313835008, 0.1296909723, 0.68},
                                     {-1.277995373, -1.755452158, 0.1547493702, 0.8}};
    const double smoothRows[][4] = {{0, 0, 0, 0.56},
                                    {-5.018653506, -3.858227401, -0.4676388249, 0.68},
                                    {-3.515639943, -1.896293209, 0.3269834209, 0.8}};
    // Each row takes four coefficients, so row r starts at index 4r. Rows 0, 25 and 50 are
    // compared with the tuned values.
    for (size_t k = 0; k < 3; ++k) {
        for (size_t j = 0; j < 4; ++j) {
            EXPECT_EQ(texture->coefficients[4 * 25 * k + j], textureRows[k][j]) << "row " << 25 * k;
            EXPECT_EQ(smoothLuma->coefficients[4 * 25 * k + j], smoothRows[k][j]) << "row " << 25 * k;
        }
    }
    // Every row's constant term follows 0.56 + 0.0048 r, giving 0.68 at row 25 and 0.8 at row 50.
    for (size_t r = 0; r < AuraCutoffTable::kRowCount; ++r) {
        EXPECT_NEAR(texture->coefficients[4 * r + 3], 0.56 + 0.0048 * r, 1e-15) << r;
        EXPECT_NEAR(smoothLuma->coefficients[4 * r + 3], 0.56 + 0.0048 * r, 1e-15) << r;
    }

    try {
        // Effect 3 is neither texture nor smooth, so it is refused with code 3.
        selectCutoffTable(3, 1);
        ADD_FAILURE() << "expected code 3";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), 3);
        EXPECT_STREQ(signal.getMessage(), "Unknown type");
    }
}

TEST(CutoffTables, DetailSelectsTheRowAndRatioEvaluatesItsCubic)
{
    const AuraCutoffTable& texture = *selectCutoffTable(FilterEffectTexture, ColorSpaceChannelLuma);
    struct Case {
        double detail;
        double expectedAtRatio08;
    };
    // At ratio 0.8 the cutoff is the row's last coefficient, 0.56 + 0.0048 r.
    const Case rows[] = {{0.0, 0.56}, {0.004, 0.56}, {0.005, 0.5648}, {0.25, 0.68}, {0.5, 0.8}, {1.0, 0.8}};
    // The cases show the row chosen as detail x 100 rounded: 0.004 stays on row 0 while 0.005
    // reaches row 1 (0.5648). Detail 1.0, like 0.7 further down, lands on row 50.
    for (const Case& c : rows) {
        double ratio = 1.0; // lowered to 0.8 first
        EXPECT_NEAR(cutoffFromTable(texture, c.detail, ratio), c.expectedAtRatio08, 1e-15) << c.detail;
        EXPECT_EQ(ratio, 0.8);
    }

    const double row25[4] = {0.9608317116, -0.2313835008, 0.1296909723, 0.68};
    double ratio = 0.5;
    // Away from 0.8 the cubic matters: row 25 evaluated at ratio 0.5 must match tunedCutoff of the
    // same row.
    EXPECT_NEAR(cutoffFromTable(texture, 0.25, ratio), tunedCutoff(row25, 0.5), 1e-15);
    const AuraCutoffTable& smoothLuma = *selectCutoffTable(FilterEffectSmooth, ColorSpaceChannelLuma);
    const double smoothRow50[4] = {-3.515639943, -1.896293209, 0.3269834209, 0.8};
    ratio = 0.2;
    // Detail 0.7 on the smooth luma table uses row 50, the same row that detail 0.5 selects.
    EXPECT_NEAR(cutoffFromTable(smoothLuma, 0.7, ratio), tunedCutoff(smoothRow50, 0.2), 1e-15);
}

TEST(CutoffFromDetail, ScalesTheRatioByTheDetail)
{
    double ratio = 0.5;
    // Detail 0.5 leaves the ratio as the cutoff, while detail 1.0 with 0.3 raises a ratio of 0.5
    // to 0.65.
    EXPECT_DOUBLE_EQ(cutoffFromDetail(0.5, 0.3, ratio), 0.5);
    ratio = 0.5;
    EXPECT_DOUBLE_EQ(cutoffFromDetail(1.0, 0.3, ratio), 0.65);
    ratio = 1.0;
    EXPECT_EQ(cutoffFromDetail(1.0, 0.3, ratio), 0.8); // ratio lowered to 0.8, cutoff clamped
    EXPECT_EQ(ratio, 0.8);
    // Detail 0 at ratio 0.2 still gives 0.2, so in this case the cutoff does not drop below the
    // ratio.
    ratio = 0.2;
    EXPECT_EQ(cutoffFromDetail(0.0, 0.3, ratio), 0.2);
}

// Three 2-tap filters at 0.2, 0.4 and 0.6 whose taps name the filter and the sharpness.
AuraFilterbank threeFilters()
{
    // In sharpness 0, filter k of 3 has taps 2k+1 and 2k+2; sharpness 1 holds ten times those
    // values. Any result value therefore shows which filter and which set it came from.
    const double sharpness0[] = {1, 2, 3, 4, 5, 6};
    const double sharpness1[] = {10, 20, 30, 40, 50, 60};
    const double frequencies[] = {0.2, 0.4, 0.6};
    AuraFilterbank bank;
    // The arguments are a filter count of 3 and 2 taps per filter.
    loadFilterbank(bank, 3, 2, sharpness0, sharpness1, frequencies);
    return bank;
}

TEST(InterpolateKernel, BlendsTheNeighbouringFiltersInReverseTapOrder)
{
    const AuraFilterbank bank = threeFilters();
    ASSERT_EQ(bank.sharpness0.size(), 3u);
    EXPECT_EQ(bank.sharpness1[2], (std::vector<double>{50, 60}));

    // Below the first and at or above the last frequency a single filter is used.
    EXPECT_EQ(interpolateKernel(bank, 2, 0.0, 0.1), (std::vector<double>{2, 1}));
    EXPECT_EQ(interpolateKernel(bank, 2, 1.0, 0.6), (std::vector<double>{60, 50}));
    // On a frequency that is not the last: that filter with weight 1.
    EXPECT_EQ(interpolateKernel(bank, 2, 0.0, 0.4), (std::vector<double>{4, 3}));
    // Half way between filters 0 and 1, half way between the sharpness sets.
    const std::vector<double> kernel = interpolateKernel(bank, 2, 0.5, 0.3);
    EXPECT_NEAR(kernel[0], 0.5 * (3.0 + 30.0), 1e-12);
    EXPECT_NEAR(kernel[1], 0.5 * (2.0 + 20.0), 1e-12);

    // Asking for 3 taps from a 2-tap bank, or for any kernel from an empty bank, throws
    // std::out_of_range.
    EXPECT_THROW(interpolateKernel(bank, 3, 0.5, 0.3), std::out_of_range);
    EXPECT_THROW(interpolateKernel(AuraFilterbank{}, 2, 0.5, 0.3), std::out_of_range);
    AuraFilterbank shortBank;
    // Three values cannot hold two 2-tap filters, so loading throws std::out_of_range as well.
    EXPECT_THROW(
        loadFilterbank(shortBank, 2, 2, std::vector<double>(3), std::vector<double>(4), std::vector<double>(2)),
        std::out_of_range);
}

TEST(PhaseLayout, UniformPhasesForDoubleAndIntegerBanks)
{
    FilterT<double> bank;
    // The flag false gives phases from -0.5 in steps of 1/32, and a step of 1.0 at 1:1.
    layoutUniformPhases(32, false, 1, 1, bank);
    ASSERT_EQ(bank.phases.size(), 32u);
    for (size_t k = 0; k < 32; ++k) {
        EXPECT_DOUBLE_EQ(bank.phases[k], -0.5 + k / 32.0) << k;
    }
    EXPECT_EQ(bank.steps, std::vector<double>{1.0});

    // The flag true wraps the upper half: phase k is k/32 up to k = 15, then k/32 - 1. Input 2
    // against output 1 gives a step of 0.5.
    layoutUniformPhases(32, true, 2, 1, bank);
    for (size_t k = 0; k < 32; ++k) {
        EXPECT_DOUBLE_EQ(bank.phases[k], k < 16 ? k / 32.0 : k / 32.0 - 1.0) << k;
    }
    EXPECT_EQ(bank.steps, std::vector<double>{0.5});

    // A budget of 0 clears the phases.
    layoutUniformPhases(0, false, 1, 1, bank);
    EXPECT_TRUE(bank.phases.empty());
}

TEST(PhaseLayout, HardwarePhasesStepsAndCodes)
{
    FilterT<double> bank;
    // 1000 to 999 approximated to 1/1: one phase, one input step, the code 128 for each core.
    layoutHardwarePhases(1, 1, 1000, 999, 4, bank);
    EXPECT_EQ(bank.phases, std::vector<double>{-0.5});
    EXPECT_EQ(bank.steps, std::vector<double>{1.0});
    EXPECT_EQ(bank.sequence, (std::vector<uint8_t>{128, 128, 128, 128}));

    // 3 to 2: outputs at 0.25 and 1.75 round to inputs 0 and 2; the code of input 1 is empty.
    layoutHardwarePhases(3, 2, 3, 2, 4, bank);
    EXPECT_EQ(bank.phases, (std::vector<double>{0.25, -0.25}));
    EXPECT_EQ(bank.steps, (std::vector<double>{2.0, 1.0}));
    // The three codes of the 3:2 pattern repeat once per core, four times, giving twelve entries.
    EXPECT_EQ(bank.sequence, (std::vector<uint8_t>{128, 0, 129, 128, 0, 129, 128, 0, 129, 128, 0, 129}));

    // 1 to 2 (upscaling): the second output reuses the input of the first.
    layoutHardwarePhases(1, 2, 1, 2, 4, bank);
    EXPECT_EQ(bank.phases, (std::vector<double>{-0.25, 0.25}));
    EXPECT_EQ(bank.steps, (std::vector<double>{0.0, 1.0}));
    // Two codes per core here give eight entries.
    EXPECT_EQ(bank.sequence, (std::vector<uint8_t>{0, 129, 0, 129}));

    for (const auto& [m, n] : {std::pair{0u, 1u}, std::pair{2u, 1u}}) {
        try {
            layoutHardwarePhases(m, n, 1, 1, 4, bank); // 0/1 steps nowhere; 1 x 2/1 > 1
            ADD_FAILURE() << "expected code 3 for " << m << "/" << n;
        } catch (const CicSignal& signal) {
            EXPECT_EQ(signal.getCode(), 3);
            EXPECT_STREQ(signal.getMessage(), "The approximated ratio is erroneous.");
        }
    }
}

TEST(DesignPhaseFilter, UnitGainAndMirroredPhases)
{
    const std::vector<double> kernel = {0.05, 0.1, 0.2, 0.3, 0.2, 0.1, 0.05};
    for (const double phase : {-0.4, -0.1, 0.0, 0.3}) {
        // The third argument sets the window. Every phase filter has 7 taps and unit gain, and
        // phase -p is the mirror image of phase p.
        const std::vector<double> filter = designPhaseFilter(phase, 7, 0.2, kernel);
        ASSERT_EQ(filter.size(), 7u);
        EXPECT_NEAR(std::accumulate(filter.begin(), filter.end(), 0.0), 1.0, 1e-12) << phase;
        const std::vector<double> mirror = designPhaseFilter(-phase, 7, 0.2, kernel);
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_NEAR(filter[i], mirror[6 - i], 1e-12) << phase << " tap " << i;
        }
    }
    // At phase 0 a symmetric kernel gives a symmetric filter; without the window it is the kernel
    // itself (the sinc at whole offsets is a unit impulse).
    const std::vector<double> centred = designPhaseFilter(0.0, 7, 0.0, kernel);
    for (size_t i = 0; i < 7; ++i) {
        // The kernel already sums to 1.0 (0.05 + 0.1 + 0.2 + 0.3 + 0.2 + 0.1 + 0.05), so
        // normalising to unit gain leaves it unchanged.
        EXPECT_NEAR(centred[i], kernel[i] / 1.0, 1e-12) << i;
    }
}

} // namespace
} // namespace camera_image_core::aura_calc
