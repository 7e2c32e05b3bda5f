/*
 * Checks the built-in filter-bank table behind selectHardcodedFilterbank, the Farey ratio matrix
 * from selectRatioMatrix, and AuraCalculatorLinear, which turns its scale factors into per-phase
 * filters drawn from those banks. The design test rebuilds the calculator's coefficients by hand
 * through loadFilterbank, interpolateKernel and designPhaseFilter, so those three must stay in
 * step with the calculator. Every refusal is checked through expectCicSignal with code 3 and its
 * exact message, so a change of wording in the library breaks these tests.
 */
#include "ExpectCicSignal.h"
#include "auraCalc/cicAuraCalculatorDataSelection.h"
#include "auraCalc/cicAuraCalculatorLinear.h"
#include "auraCalc/cicAuraPhaseDesign.h"
#include "cicFilterSelection.h"
#include "error/cicExceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace camera_image_core::aura_calc {
namespace {

using TestSupport::expectCicSignal;

// One accepted (sensor, taps, variant) selection with the filter count, the exact end frequencies
// and the bank name it must yield; banks without a name expect an empty string.
struct BankCase {
    uint32_t sensor;
    uint32_t taps;
    int32_t variant;
    uint32_t filters;
    double firstFrequency;
    double lastFrequency;
    const char* name;
};

// Each row must select without a signal. The refusal messages name sensor 2 Pirl3 and sensor 3
// Pirl4, and the 6-tap sensor 2 banks exist only for variants 6 and 7.
const BankCase kBanks[] = {
    {2, 4, 0, 7, 0.5, 0.8, "GENERIC_SecondaryScaler_04T_0.0.1"},
    {3, 4, 6, 7, 0.5, 0.8, "GENERIC_SecondaryScaler_04T_0.0.1"},
    {2, 5, 0, 9, 0.4, 0.8, "GENERIC_SecondaryScaler_05T_0.1.0"},
    {2, 6, 6, 9, 0.4, 0.8, ""},
    {2, 6, 7, 9, 0.4, 0.8, ""},
    {2, 9, 0, 12, 0.3, 0.8, ""},
    {2, 11, 0, 12, 0.25, 0.8, ""},
    {2, 13, 0, 14, 0.15, 0.8, ""},
    {2, 15, 0, 12, 0.2927, 0.8, ""},
    {3, 6, 0, 9, 0.4, 0.8, ""},
    {3, 9, 0, 13, 0.25, 0.8, ""},
    {3, 11, 0, 13, 0.25, 0.8, ""},
};

TEST(HardcodedFilterbanks, SymmetricFiltersOfUnitGainAtAscendingFrequencies)
{
    for (const BankCase& c : kBanks) {
        const std::string label = "sensor " + std::to_string(c.sensor) + ", " + std::to_string(c.taps) + " taps";
        const HardcodedFilterbank bank = selectHardcodedFilterbank(c.sensor, c.taps, c.variant);
        ASSERT_EQ(bank.numberOfTaps, c.taps) << label;
        ASSERT_EQ(bank.numberOfFilters, c.filters) << label;
        // The name is read with its stored length, so an empty expected name means a length of
        // zero.
        EXPECT_EQ(std::string(bank.name, bank.nameLength), c.name) << label;
        // optimizedFrequencies holds one frequency per filter; front and back are compared exactly
        // against the table literals.
        const std::span<const double> frequencies(bank.optimizedFrequencies, bank.numberOfFilters);
        EXPECT_EQ(frequencies.front(), c.firstFrequency) << label;
        EXPECT_EQ(frequencies.back(), c.lastFrequency) << label;
        EXPECT_TRUE(std::is_sorted(frequencies.begin(), frequencies.end())) << label;
        // Each sharpness set is numberOfFilters blocks of numberOfTaps values laid end to end,
        // with filter f starting at f * taps.
        for (const double* set : {bank.sharpness0, bank.sharpness1}) {
            for (size_t f = 0; f < bank.numberOfFilters; ++f) {
                const std::span<const double> filter(set + f * c.taps, c.taps);
                // Filter 0 of the 6-tap banks is tuned to four decimals: its sharp taps sum to 0.9996.
                EXPECT_NEAR(std::accumulate(filter.begin(), filter.end(), 0.0), 1.0, f == 0 ? 5e-4 : 1e-14)
                    << label << ", filter " << f;
                // Symmetry is exact: tap t and tap taps - 1 - t must be bit-identical, for example
                // taps 0 and 8 of a 9-tap filter.
                for (size_t t = 0; t < c.taps; ++t) {
                    EXPECT_EQ(filter[t], filter[c.taps - 1 - t]) << label << ", filter " << f << ", tap " << t;
                }
            }
        }
    }
}

TEST(HardcodedFilterbanks, TunedFirstFilters)
{
    // Copies the leading taps values of a set, which are its filter 0.
    const auto firstFilter = [](const double* set, size_t taps) { return std::vector<double>(set, set + taps); };
    const HardcodedFilterbank four = selectHardcodedFilterbank(2, 4, 0);
    EXPECT_EQ(firstFilter(four.sharpness0, 4), (std::vector<double>{0.2, 0.3, 0.3, 0.2}));
    EXPECT_EQ(firstFilter(four.sharpness1, 4), (std::vector<double>{0.2, 0.3, 0.3, 0.2}));
    const HardcodedFilterbank five = selectHardcodedFilterbank(3, 5, 0);
    EXPECT_EQ(firstFilter(five.sharpness0, 5), (std::vector<double>{0.1132, 0.2372, 0.2992, 0.2372, 0.1132}));
    // Sensor 2 with variant 6 or 7 and sensor 3 with variant 0 share one tuned 6-tap first filter;
    // its sharp form has negative outer taps.
    for (const auto& [sensor, variant] : {std::pair{2u, 6}, std::pair{2u, 7}, std::pair{3u, 0}}) {
        const HardcodedFilterbank six = selectHardcodedFilterbank(sensor, 6, variant);
        EXPECT_EQ(firstFilter(six.sharpness0, 6),
                  (std::vector<double>{0.0348, 0.1889, 0.2763, 0.2763, 0.1889, 0.0348}));
        EXPECT_EQ(firstFilter(six.sharpness1, 6),
                  (std::vector<double>{-0.9203, 0.3011, 1.119, 1.119, 0.3011, -0.9203}));
    }
    // The generic banks do not sharpen; the sensor banks do.
    EXPECT_TRUE(std::equal(four.sharpness0, four.sharpness0 + 28, four.sharpness1));
    // 9 taps times 12 filters covers the whole set, just as 4 times 7 = 28 does for the generic
    // 4-tap bank above.
    const HardcodedFilterbank nine = selectHardcodedFilterbank(2, 9, 0);
    EXPECT_FALSE(std::equal(nine.sharpness0, nine.sharpness0 + 9 * 12, nine.sharpness1));
    // Filter 8 of the 9-tap sensor 2 bank sits at 2/3, matched within a few units in the last
    // place rather than exactly.
    EXPECT_DOUBLE_EQ(nine.optimizedFrequencies[8], 2.0 / 3.0);
}

// A 6-tap request for sensor 2 without variant 6 or 7 gets the generic "Unknown type", while a
// wrong variant for sensor 3 names the sensor; sensor 3 lacks the 13- and 15-tap banks that sensor
// 2 has.
TEST(HardcodedFilterbanks, SelectionRefusals)
{
    expectCicSignal([] { selectHardcodedFilterbank(0, 9, 0); }, 3, "Unknown sensor type");
    expectCicSignal([] { selectHardcodedFilterbank(1, 9, 0); }, 3, "Custom sensor is not allowed for this rescaling");
    expectCicSignal([] { selectHardcodedFilterbank(2, 6, 0); }, 3, "Unknown type");
    expectCicSignal([] { selectHardcodedFilterbank(3, 6, 7); }, 3, "Unknown Filter Effect for SenosorID: Pirl4");
    expectCicSignal([] { selectHardcodedFilterbank(2, 7, 0); }, 3, "Unknown number of taps for SenosorID: Pirl3");
    expectCicSignal([] { selectHardcodedFilterbank(3, 13, 0); }, 3, "Unknown number of taps for SenosorID: Pirl4");
    expectCicSignal([] { selectHardcodedFilterbank(3, 15, 0); }, 3, "Unknown number of taps for SenosorID: Pirl4");
}

// Each supported budget b yields rows {ratio, q, n} for every reduced fraction n/q with 0 < n <= q
// <= b, in ascending order. For b = 8 that is the totient sum 1+1+2+2+4+2+6+4 = 22 rows, from
// {0.125, 8, 1} to {1, 1, 1}.
TEST(RatioMatrix, FareySequenceOfEveryPhaseBudget)
{
    const std::pair<uint32_t, int> budgets[] = {{8, 22}, {16, 80}, {32, 324}, {64, 1260}, {128, 5022}, {256, 19948}};
    for (const auto& [budget, expectedRows] : budgets) {
        double minimumRatio = 0.0;
        int rowCount = 0;
        std::vector<std::vector<double>> rows;
        selectRatioMatrix(budget, minimumRatio, rowCount, rows);
        EXPECT_EQ(rowCount, expectedRows) << budget;
        ASSERT_EQ(rows.size(), static_cast<size_t>(expectedRows)) << budget;
        // minimumRatio comes back as 0.2 whatever the budget.
        EXPECT_EQ(minimumRatio, 0.2);
        // The ratio column is n/q rounded to six decimals, so the first row for budget 8 holds
        // exactly 0.125 and row 1 holds 0.142857 for 1/7.
        EXPECT_EQ(rows.front(), (std::vector<double>{std::round(1e6 / budget) / 1e6, double(budget), 1.0}));
        EXPECT_EQ(rows.back(), (std::vector<double>{1.0, 1.0, 1.0}));
        for (size_t i = 1; i < rows.size(); ++i) {
            // Neighbours of a Farey sequence satisfy q n' - n q' = 1: ascending and reduced.
            EXPECT_EQ(rows[i - 1][1] * rows[i][2] - rows[i - 1][2] * rows[i][1], 1.0) << budget << " row " << i;
        }
    }
    double minimumRatio = 0.0;
    int rowCount = 0;
    std::vector<std::vector<double>> rows;
    selectRatioMatrix(8, minimumRatio, rowCount, rows);
    EXPECT_EQ(rows[1], (std::vector<double>{0.142857, 7.0, 1.0}));
    // Row 7 for budget 8 is 3/8, which confirms that the columns are ordered q first, then n.
    EXPECT_EQ(rows[7], (std::vector<double>{0.375, 8.0, 3.0}));
    // 24 lies between two supported powers of two and is refused with code 3.
    expectCicSignal([&] { selectRatioMatrix(24, minimumRatio, rowCount, rows); }, 3,
                    "Given max phase number is not supported for Ratio Matrix selection.");
}

TEST(AuraCalculatorLinear, DesignsFromTheBuiltInBankWithTheDetailCutoff)
{
    // With only the input scale set to 2, the calculator reports a single step of 0.5 and one
    // designed filter per phase, 32 in all.
    AuraCalculatorLinear calculator(0);
    calculator.setInputScaleFactor(2);
    const FilterT<double>* bank = calculator.getFilters(SensorIdPirl3);
    ASSERT_EQ(bank->coefficients.size(), 32u);
    EXPECT_EQ(bank->steps, std::vector<double>{0.5});

    // Ratio 0.5 and detail 0.5 give the cutoff ((0.5 - 0.5) x 0.3 x 2 + 1) x 0.5 = 0.5.
    const HardcodedFilterbank record = selectHardcodedFilterbank(2, 9, 0);
    AuraFilterbank prototypes;
    // The record is loaded as 12 prototype filters of 9 taps, with both sharpness sets and the 12
    // frequencies passed as spans.
    loadFilterbank(prototypes, record.numberOfFilters, 9, std::span(record.sharpness0, 9 * 12),
                   std::span(record.sharpness1, 9 * 12), std::span(record.optimizedFrequencies, 12));
    const std::vector<double> kernel = interpolateKernel(prototypes, 9, 0.5, 0.5);
    for (size_t k = 0; k < 32; ++k) {
        // Exact equality means the calculator must design every phase from the same kernel, with 9
        // taps and 0.2, as this recomputation.
        EXPECT_EQ(bank->coefficients[k], designPhaseFilter(bank->phases[k], 9, 0.2, kernel)) << k;
    }

    // The integer bank starts at phase 0, and each quantised filter sums to exactly 256 = 2^8, so
    // rounding keeps unit gain.
    const FilterT<int32_t>* integers = calculator.getFiltersInt(SensorIdPirl3, 8, 9);
    EXPECT_EQ(integers->phases[0], 0.0);
    for (const std::vector<int32_t>& filter : integers->coefficients) {
        EXPECT_EQ(std::accumulate(filter.begin(), filter.end(), 0), 256);
    }
}

TEST(AuraCalculatorLinear, HardwareLayoutAndRefusals)
{
    // Scales of 1000 to 999 give a ratio just below one; the Pirl4 bank then reports four sequence
    // entries of 128.
    AuraCalculatorLinear calculator(1);
    calculator.setInputScaleFactor(1000);
    calculator.setOutputScaleFactor(999);
    const FilterT<double>* bank = calculator.getFilters(SensorIdPirl4);
    EXPECT_EQ(bank->sequence, (std::vector<uint8_t>{128, 128, 128, 128}));

    // 6 taps is valid for Pirl4 under the default effect but not for Pirl3, which behaves like
    // variant 0 until setEffect(7) selects its variant 7 bank.
    calculator.setNumberOfTaps(6);
    EXPECT_EQ(calculator.getFilters(SensorIdPirl4)->coefficients.at(0).size(), 6u);
    expectCicSignal([&] { calculator.getFilters(SensorIdPirl3); }, 3, "Unknown type");
    calculator.setEffect(7);
    calculator.getFilters(SensorIdPirl3);
    // Each setter takes effect on the next getFilters call, so an unsupported setting is refused
    // even after earlier successes.
    calculator.setNumberOfTaps(13);
    expectCicSignal([&] { calculator.getFilters(SensorIdPirl4); }, 3, "Unknown number of taps for SenosorID: Pirl4");
    expectCicSignal([&] { calculator.getFilters(SensorIdCustom); }, 3,
                    "Custom sensor is not allowed for this rescaling");

    calculator.setNumberOfTaps(9);
    calculator.setInputScaleFactor(1);
    calculator.setOutputScaleFactor(33);
    // Scaling 1 to 33 with 9 taps on Pirl4 is refused with code 3; only the code is checked, not
    // the message.
    EXPECT_EQ(executeGuarded([&] { calculator.getFilters(SensorIdPirl4); }), 3);
}

// One case for getStrengths: a label, the input and output scale factors, the maximum phase
// number, and the two expected outputs.
struct StrengthCase {
    const char* behaviour;
    uint32_t in, out, budget;
    double first, second;
};

TEST(AuraCalculatorLinear, StrengthsAndDefaults)
{
    // 29/100 = 0.29 lies below 12/41, about 0.2927, and is the only case that yields 0.5 and 0.5.
    // A budget of 0 still gives results, and 1 to 33 with a budget of 32 matches 1 to 1.
    const StrengthCase strengths[] = {
        {"one to one", 1, 1, 32, 0.0, 0.5},
        {"ratio 0.3", 10, 3, 32, 0.0, 1.0},
        {"ratio below 12/41", 100, 29, 32, 0.5, 0.5},
        {"ratio 0.5 without a budget", 2, 1, 0, 0.0, 1.0},
        {"upscaling beyond the budget counts as one to one", 1, 33, 32, 0.0, 0.5},
    };
    for (const StrengthCase& c : strengths) {
        AuraCalculatorLinear calculator(0);
        calculator.setInputScaleFactor(c.in);
        calculator.setOutputScaleFactor(c.out);
        calculator.setMaxPhaseNumber(c.budget);
        // Outputs start at -1, so a value left unwritten fails its check.
        double first = -1.0;
        double second = -1.0;
        calculator.getStrengths(first, second);
        EXPECT_NEAR(first, c.first, 1e-12) << c.behaviour;
        EXPECT_NEAR(second, c.second, 1e-12) << c.behaviour;
    }

    AuraCalculatorLinear calculator(0);
    calculator.setInputScaleFactor(41);
    calculator.setOutputScaleFactor(12); // exactly 12/41: not below the threshold
    double first = -1.0;
    double second = -1.0;
    // At exactly 12/41 the defaults come back as 0 first and 4 second.
    calculator.getDefaultSharpeningAndDetail(first, second);
    EXPECT_EQ(first, 0.0);
    EXPECT_EQ(second, 4.0);
    // The output scale stays at 12, so 12/42, about 0.2857, falls below the threshold and both
    // defaults switch to 0.5.
    calculator.setInputScaleFactor(42);
    calculator.getDefaultSharpeningAndDetail(first, second);
    EXPECT_EQ(first, 0.5);
    EXPECT_EQ(second, 0.5);
}

} // namespace
} // namespace camera_image_core::aura_calc
