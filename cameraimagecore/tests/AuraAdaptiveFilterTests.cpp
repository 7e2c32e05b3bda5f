/*
 * Checks the Aura scaler calculators through their public setters and getters. It covers
 * AuraCalculatorCommon validation, defaults and FPGA parameters, then AuraCalculatorAdaptiveSet
 * building a texture and a smooth filter bank from a FilterbankDatabase. Each bank is judged by
 * its phase list, input steps, hardware sequence and per-phase gain. Refusals are checked through
 * expectCicSignal with their code and exact message, or through the code executeGuarded returns
 * where only the code matters.
 */
#include "AuraTestBanks.h"
#include "ExpectCicSignal.h"
#include "auraCalc/cicAuraCalculatorAdaptiveSet.h"
#include "auraCalc/cicAuraCalculatorCommon.h"
#include "error/cicExceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <type_traits>

namespace camera_image_core::aura_calc {
namespace {

using TestSupport::expectCicSignal;

// Every phase must sum to gain: within 1e-12 for floating banks and exactly for integer ones. For
// integer banks the gain is 2 to the bank's bit count, for example 1024 at 10 bits.
template <typename T>
void expectUnitGain(const FilterT<T>& bank, T gain)
{
    for (size_t k = 0; k < bank.coefficients.size(); ++k) {
        const T sum = std::accumulate(bank.coefficients[k].begin(), bank.coefficients[k].end(), T{0});
        if constexpr (std::is_floating_point_v<T>) {
            EXPECT_NEAR(sum, gain, 1e-12) << "phase " << k;
        } else {
            EXPECT_EQ(sum, gain) << "phase " << k;
        }
    }
}

TEST(AuraCalculatorCommon, SettersRefuseIllegalValuesAndKeepThePreviousOne)
{
    // A fresh object holds the defaults the checks below compare against after each refused
    // setter: scale 1, 9 taps, 32 phases, and sharpening and detail of 0.5.
    AuraCalculatorCommon settings(0);
    expectCicSignal([&] { settings.setInputScaleFactor(0); }, 3, "Illegal value for input scale factor!");
    expectCicSignal([&] { settings.setOutputScaleFactor(0); }, 3, "Illegal value for output scale factor!");
    expectCicSignal([&] { settings.setNumberOfTaps(7); }, 3, "Illegal value for number of taps!");
    expectCicSignal([&] { settings.setMaxPhaseNumber(24); }, 3, "Illegal value´for the maximum number of phases!");
    expectCicSignal([&] { settings.setSharpening(4.5); }, 3, "Illegal value for sharpenning!");
    // NaN is refused the same way as an out-of-range sharpening.
    expectCicSignal([&] { settings.setSharpening(NAN); }, 3, "Illegal value for sharpenning!");
    expectCicSignal([&] { settings.setDetail(-0.1); }, 3, "Illegal value for detail!");
    EXPECT_EQ(settings.getInputScaleFactor(), 1u);
    EXPECT_EQ(settings.getNumberOfTaps(), 9u);
    EXPECT_EQ(settings.getMaxPhaseNumber(), 32u);
    EXPECT_EQ(settings.getSharpening(), 0.5);
    EXPECT_EQ(settings.getDetail(), 0.5);

    // The limits themselves are accepted: a phase budget of 0, sharpening 4.0 and detail 1.0 raise
    // nothing.
    settings.setMaxPhaseNumber(0);
    settings.setSharpening(4.0);
    settings.setDetail(1.0);
    EXPECT_EQ(settings.getMaxPhaseNumber(), 0u);
}

TEST(AuraCalculatorCommon, SensorAndTapChecks)
{
    AuraCalculatorCommon settings(0);
    settings.checkSensorAndTaps(SensorIdCustom);
    settings.checkSensorAndTaps(SensorIdPirl3);
    // An unknown id and the raw value 4 are both refused, each with its own message.
    expectCicSignal([&] { settings.checkSensorAndTaps(SensorIdUnknown); }, 3, "Unknown SensorID value!");
    expectCicSignal([&] { settings.checkSensorAndTaps(4); }, 3, "Illegal SensorID value!");
}

TEST(AuraCalculatorCommon, FpgaParameters)
{
    AuraCalculatorCommon settings(1);
    settings.setInputScaleFactor(4);
    settings.setOutputScaleFactor(2);
    // Both are preset to -1 so the checks prove that getFpgaParams wrote both outputs.
    int phaseOffset = -1;
    int step = -1;
    settings.getFpgaParams(0, 4, phaseOffset, step); // S = 16: step 32 / 2, offset 16 x (2 - 1) / 2
    EXPECT_EQ(step, 16);
    EXPECT_EQ(phaseOffset, 8);
    // With the second bit count at 0, both outputs come out as 0.
    settings.getFpgaParams(4, 0, phaseOffset, step);
    EXPECT_EQ(step, 0);
    EXPECT_EQ(phaseOffset, 0);
}

class AdaptiveFilters : public testing::Test {
protected:
    // Rebuilt for every test, so a database change made by one test never reaches the next.
    FilterbankDatabase m_database = TestSupport::defaultDatabase();
};

TEST_F(AdaptiveFilters, OneToOneGivesUniformPhasesOfUnitGain)
{
    // Uses the default 1:1 ratio and the 32-phase budget.
    AuraCalculatorAdaptiveSet set(0, ColorSpaceChannelLuma, &m_database);
    set.setTextureStrength(0.3);
    set.setSmoothingStrength(0.6);
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    set.getFilters(texture, smooth, SensorIdPirl4);
    for (const FilterT<double>* bank : {texture, smooth}) {
        ASSERT_EQ(bank->phases.size(), 32u);
        // Floating banks lay their phases out from -0.5 upward in steps of 1/32, with one input
        // step of 1.0 and no hardware sequence.
        EXPECT_EQ(bank->phases.front(), -0.5);
        EXPECT_DOUBLE_EQ(bank->phases[1], -0.5 + 1.0 / 32);
        EXPECT_EQ(bank->steps, std::vector<double>{1.0});
        ASSERT_EQ(bank->coefficients.size(), 32u);
        EXPECT_EQ(bank->coefficients[0].size(), 9u);
        EXPECT_TRUE(bank->sequence.empty());
        expectUnitGain(*bank, 1.0);
    }

    const FilterT<int32_t>* textureInt = nullptr;
    const FilterT<int32_t>* smoothInt = nullptr;
    set.getFiltersInt(textureInt, smoothInt, SensorIdPirl4, 10, 12);
    // The integer bank uses the wrapped layout instead: phases rise to 15/32 and then jump to
    // -16/32, so every phase stays in [-0.5, 0.5).
    EXPECT_EQ(textureInt->phases[15], 15.0 / 32);
    EXPECT_EQ(textureInt->phases[16], -16.0 / 32);
    EXPECT_EQ(textureInt->bits, 10u);
    expectUnitGain(*textureInt, 1024);
    expectUnitGain(*smoothInt, 1024);
}

TEST_F(AdaptiveFilters, StrengthsBlendTheTwoKernels)
{
    AuraCalculatorAdaptiveSet set(0, ColorSpaceChannelChroma, &m_database);
    set.setInputScaleFactor(3);
    set.setOutputScaleFactor(2);
    set.setTextureStrength(0.0);
    set.setSmoothingStrength(1.0);
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    set.getFilters(texture, smooth, SensorIdPirl3);

    // With these strengths each filter keeps its own kernel: the same banks as alone.
    for (const FilterEffect effect : {FilterEffectTexture, FilterEffectSmooth}) {
        // A single filter with the same effect and ratio, finished without mixing, is the
        // reference for each bank of the set.
        AuraCalculatorAdaptiveSingleFilter single(0, ColorSpaceChannelChroma, effect, &m_database);
        single.setInputScaleFactor(3);
        single.setOutputScaleFactor(2);
        single.finishFilters(false, single.computeKernel(SensorIdPirl3, false));
        EXPECT_EQ(single.getFilters()->coefficients, (effect == FilterEffectTexture ? texture : smooth)->coefficients)
            << effect;
    }

    // Mixing moves the texture filter towards the smooth one.
    const std::vector<double> before = texture->coefficients[0];
    // Texture strength 1 makes the texture bank identical to the smooth one, so its first phase no
    // longer matches the unmixed one.
    set.setTextureStrength(1.0);
    set.getFilters(texture, smooth, SensorIdPirl3);
    EXPECT_EQ(texture->coefficients, smooth->coefficients);
    EXPECT_NE(texture->coefficients[0], before);

    // Strengths outside 0 to 1, here 1.5 and -0.5, are refused with code 3.
    expectCicSignal([&] { set.setTextureStrength(1.5); }, 3, "Illegal value for texture strength!");
    expectCicSignal([&] { set.setSmoothingStrength(-0.5); }, 3, "Illegal value for smoothing strength!");
}

TEST_F(AdaptiveFilters, HardwareLayoutOfANearlyOneToOneRatio)
{
    // With constructor argument 1, the ratio 1000:999 is approximated to 1:1 within the 32-phase
    // budget. Each bank therefore gets a single phase and a sequence of four 128 codes.
    AuraCalculatorAdaptiveSet set(1, ColorSpaceChannelLuma, &m_database);
    set.setInputScaleFactor(1000);
    set.setOutputScaleFactor(999);
    set.setTextureStrength(0.5);
    set.setSmoothingStrength(0.5);
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    set.getFilters(texture, smooth, SensorIdPirl4);
    EXPECT_EQ(set.getModeFlag(), 1);
    for (const FilterT<double>* bank : {texture, smooth}) {
        EXPECT_EQ(bank->sequence, (std::vector<uint8_t>{128, 128, 128, 128}));
        EXPECT_EQ(bank->steps, std::vector<double>{1.0});
        ASSERT_EQ(bank->coefficients.size(), 1u);
        expectUnitGain(*bank, 1.0);
    }
}

TEST_F(AdaptiveFilters, UpscalingBeyondThePhaseBudgetIsRefused)
{
    AuraCalculatorAdaptiveSet set(1, ColorSpaceChannelLuma, &m_database);
    set.setOutputScaleFactor(33); // 1 to 33 with 32 phases approximates to 0/1
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    // The 0/1 approximation has no input step, so building the banks is refused. Raising the
    // budget to 64 lets 1:33 keep all 33 phases.
    expectCicSignal([&] { set.getFilters(texture, smooth, SensorIdPirl4); }, 3, "The approximated ratio is erroneous.");
    set.setMaxPhaseNumber(64);
    set.getFilters(texture, smooth, SensorIdPirl4);
    EXPECT_EQ(texture->phases.size(), 33u);
}

TEST_F(AdaptiveFilters, NoPhaseBudgetNoPhaseFilters)
{
    AuraCalculatorAdaptiveSet set(0, ColorSpaceChannelLuma, &m_database);
    set.setMaxPhaseNumber(0);
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    set.getFilters(texture, smooth, SensorIdPirl4);
    EXPECT_TRUE(texture->coefficients.empty());
    EXPECT_TRUE(smooth->phases.empty());
}

TEST_F(AdaptiveFilters, FilterbankIdentifiers)
{
    AuraCalculatorAdaptiveSet set(0, ColorSpaceChannelLuma, &m_database);
    // These are the defaults for the luma channel.
    EXPECT_EQ(set.getTextureFilterbankId(), "TEXTURE");
    EXPECT_EQ(set.getSmoothFilterbankId(), "SMOOTH_LUMA");
    set.setSmoothFilterbankId("SECOND");
    EXPECT_EQ(set.getSmoothFilterbankId(), "SECOND");
    expectCicSignal([&] { set.setTextureFilterbankId(""); }, 3, "Attempt to set empty filterbank ID!");
    // SECOND, accepted for the smooth bank just above, is refused for texture with code 31, and
    // the previous texture ID stays.
    expectCicSignal([&] { set.setTextureFilterbankId("SECOND"); }, 31, "Attempt to set ID for unsupported filterbank!");
    EXPECT_EQ(set.getTextureFilterbankId(), "TEXTURE");

    // A tap count the database banks do not have is a range error (999 at the public methods).
    set.setNumberOfTaps(11);
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    EXPECT_EQ(executeGuarded([&] { set.getFilters(texture, smooth, SensorIdPirl4); }), 999);

    FilterbankDatabase empty;
    // Construction already needs the default banks. An empty database fails with code 34 and a
    // message naming the missing criteria; a null database fails with the same code.
    expectCicSignal([&] { AuraCalculatorAdaptiveSet withoutDefaults(0, ColorSpaceChannelLuma, &empty); }, 34,
                    "Programming error: No default filterbank has been loaded before use for the following filter "
                    "criteria (Effect,Color Space Channel,ID): (1,1)");
    EXPECT_EQ(executeGuarded([] { AuraCalculatorAdaptiveSet noDatabase(0, ColorSpaceChannelLuma, nullptr); }), 34);
}

TEST_F(AdaptiveFilters, CustomBankWithItsOwnTapCount)
{
    // Two 7-tap filters at 0.3 and 0.8.
    const std::vector<double> sharpness0 = {0, 0.1, 0.2, 0.4, 0.2, 0.1, 0, 0, 0, 0.25, 0.5, 0.25, 0, 0};
    // Each array holds both filters back to back, 2 filters of 7 taps making 14 values, with one
    // array per sharpness.
    const std::vector<double> sharpness1 = {-0.1, 0.1, 0.3, 0.4, 0.3, 0.1, -0.1, 0, -0.1, 0.3, 0.6, 0.3, -0.1, 0};
    const std::vector<double> frequencies = {0.3, 0.8};
    AuraCalculatorAdaptiveSet set(0, ColorSpaceChannelLuma, &m_database);
    // The arguments are the filter count 2, the 7 taps, the two sharpness arrays and the frequency
    // of each filter.
    set.setCustomFilterBankTexture(2, 7, sharpness0, sharpness1, frequencies);
    set.setCustomFilterBankSmooth(2, 7, sharpness0, sharpness1, frequencies);
    set.setInputScaleFactor(2);
    set.setTextureStrength(0.5);
    set.setSmoothingStrength(0.5);
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    set.getFilters(texture, smooth, SensorIdCustom);
    ASSERT_EQ(texture->coefficients.size(), 32u);
    EXPECT_EQ(texture->coefficients[0].size(), 7u);
    // Input scale 2 shows up as a step of 0.5, and each of the 32 phases carries the custom 7
    // taps.
    EXPECT_EQ(texture->steps, std::vector<double>{0.5});
    expectUnitGain(*texture, 1.0);
    // The custom bank stays for the next computation; the built-in sensors refuse 7 taps.
    set.getFilters(texture, smooth, SensorIdCustom);
    // Pirl4 checks the tap count against its own banks, so the 7-tap custom setting is refused
    // there with code 3.
    expectCicSignal([&] { set.getFilters(texture, smooth, SensorIdPirl4); }, 3,
                    "Illegal size of numberOfTaps value for the selected SensorID!");
}

} // namespace
} // namespace camera_image_core::aura_calc
