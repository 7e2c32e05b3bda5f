/*
 * Picks the prototype bank built into the library for a sensor and tap count by wrapping constant
 * arrays in a HardcodedFilterbank record. It also lists the ratios a phase budget can express as a
 * Farey sequence. Linear calculators load the chosen bank and read the ratio matrix for their
 * strengths. Combinations with no bank or budget end in CicSignal 3.
 */
#include "auraCalc/cicAuraCalculatorDataSelection.h"

#include "cicFilterSelection.h"
#include "data/AuraHardcodedFilterbanks.inc"
#include "error/cicExceptions.h"

#include <cmath>
#include <cstring>

namespace camera_image_core::aura_calc {

namespace {

using namespace HardcodedFilterbanks;

constexpr double kMinimumRatio = 0.2;
constexpr double kRatioDecimals = 1e6;

// Derives the tap count from the array sizes, so 3 filters over 27 values give 9 taps. The record
// points into the given arrays and copies none of their values.
template <size_t kFilters, size_t kValues>
HardcodedFilterbank bank(const std::array<double, kFilters>& frequencies, const std::array<double, kValues>& sharpness0,
                         const std::array<double, kValues>& sharpness1, const char* name = "")
{
    // A value count that the filter count does not divide fails at compile time, so no record can
    // hold a partial filter.
    static_assert(kValues % kFilters == 0, "a bank holds whole filters");
    return {kFilters,
            kValues / kFilters,
            sharpness0.data(),
            sharpness1.data(),
            frequencies.data(),
            name,
            static_cast<uint16_t>(std::strlen(name))};
}

HardcodedFilterbank genericFourTaps()
{
    return bank(kGeneric04TapFrequencies, kGeneric04TapSharpness0, kGeneric04TapSharpness1,
                "GENERIC_SecondaryScaler_04T_0.0.1");
}

HardcodedFilterbank genericFiveTaps()
{
    return bank(kGeneric05TapFrequencies, kGeneric05TapSharpness0, kGeneric05TapSharpness1,
                "GENERIC_SecondaryScaler_05T_0.1.0");
}

// Both Pirl4 and, as variant 7, Pirl3 use this bank. Like every sensor bank it has no name, so the
// filterbank ID of a linear calculator stays empty.
HardcodedFilterbank pirl4SixTaps()
{
    return bank(kPirl4Tap06Frequencies, kPirl4Tap06Sharpness0, kPirl4Tap06Sharpness1);
}

HardcodedFilterbank selectPirl3(uint32_t taps, int32_t bankVariant)
{
    switch (taps) {
    case 4:
        return genericFourTaps();
    case 5:
        return genericFiveTaps();
    case 6:
        // For 6 taps the bank variant decides: 6 is Pirl3's own bank, 7 borrows Pirl4's, and any
        // other value throws.
        if (bankVariant == 6) {
            return bank(kPirl3Tap06Frequencies, kPirl3Tap06Sharpness0, kPirl3Tap06Sharpness1);
        }
        if (bankVariant == 7) {
            return pirl4SixTaps();
        }
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown type");
    case 9:
        return bank(kPirl3Tap09Frequencies, kPirl3Tap09Sharpness0, kPirl3Tap09Sharpness1);
    case 11:
        return bank(kPirl3Tap11Frequencies, kPirl3Tap11Sharpness0, kPirl3Tap11Sharpness1);
    case 13:
        return bank(kPirl3Tap13Frequencies, kPirl3Tap13Sharpness0, kPirl3Tap13Sharpness1);
    case 15:
        return bank(kPirl3Tap15Frequencies, kPirl3Tap15Sharpness0, kPirl3Tap15Sharpness1);
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown number of taps for SenosorID: Pirl3");
    }
}

HardcodedFilterbank selectPirl4(uint32_t taps, int32_t bankVariant)
{
    switch (taps) {
    case 4:
        return genericFourTaps();
    case 5:
        return genericFiveTaps();
    case 6:
        // Both variant 0 and variant 6 give the single Pirl4 6-tap bank.
        if (bankVariant == 0 || bankVariant == 6) {
            return pirl4SixTaps();
        }
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown Filter Effect for SenosorID: Pirl4");
    case 9:
        return bank(kPirl4Tap09Frequencies, kPirl4Tap09Sharpness0, kPirl4Tap09Sharpness1);
    case 11:
        return bank(kPirl4Tap11Frequencies, kPirl4Tap11Sharpness0, kPirl4Tap11Sharpness1);
    // Pirl4 has no 13- or 15-tap bank, so those counts pass the tap setter and checkSensorAndTaps
    // but throw here.
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown number of taps for SenosorID: Pirl4");
    }
}

} // namespace

HardcodedFilterbank selectHardcodedFilterbank(uint32_t sensor, uint32_t taps, int32_t bankVariant)
{
    switch (sensor) {
    case SensorIdPirl3:
        return selectPirl3(taps, bankVariant);
    case SensorIdPirl4:
        return selectPirl4(taps, bankVariant);
    // The custom sensor has no built-in bank and is refused.
    case SensorIdCustom:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Custom sensor is not allowed for this rescaling");
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown sensor type");
    }
}

void selectRatioMatrix(uint32_t maxPhaseNumber, double& minimumRatio, int& rowCount,
                       std::vector<std::vector<double>>& rows)
{
    switch (maxPhaseNumber) {
    case 8:
    case 16:
    case 32:
    case 64:
    case 128:
    case 256:
        break;
    // Budget 0, which setMaxPhaseNumber accepts, is refused here; getStrengths skips the matrix
    // when the budget is 0.
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Given max phase number is not supported for Ratio Matrix selection.");
    }

    // The Farey sequence of order P from 1/P on: each next fraction follows from the two before.
    const int64_t order = maxPhaseNumber;
    int64_t previousNumerator = 0;
    int64_t previousDenominator = 1;
    int64_t numerator = 1;
    int64_t denominator = order;
    rows.clear();
    while (true) {
        const double ratio = static_cast<double>(numerator) / static_cast<double>(denominator);
        rows.push_back({std::round(ratio * kRatioDecimals) / kRatioDecimals, static_cast<double>(denominator),
                        static_cast<double>(numerator)});
        // The sequence always reaches 1/1, whose row comes last, so the loop ends.
        if (numerator == denominator) {
            break;
        }
        // Farey successor with k = floor((P + previous denominator) / denominator). For P = 8
        // after 0/1 and 1/8, k = 1 gives 1/7, and the sequence goes on 1/6, 1/5, 1/4, 2/7.
        const int64_t k = (order + previousDenominator) / denominator;
        const int64_t nextNumerator = k * numerator - previousNumerator;
        const int64_t nextDenominator = k * denominator - previousDenominator;
        previousNumerator = numerator;
        previousDenominator = denominator;
        numerator = nextNumerator;
        denominator = nextDenominator;
    }
    // The minimum ratio is a fixed 0.2 for every budget.
    minimumRatio = kMinimumRatio;
    rowCount = static_cast<int>(rows.size());
}

} // namespace camera_image_core::aura_calc
