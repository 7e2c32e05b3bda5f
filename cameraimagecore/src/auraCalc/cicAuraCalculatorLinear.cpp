/*
 * Computes phase filter banks from the built-in prototype banks and gives the defaults of the
 * first-generation scaler node for the current ratio. Each getFilters or getFiltersInt call runs a
 * full computation in this order: prepare, pick and load the bank for sensor, taps and bank
 * variant, fit the ratio, derive the cutoff from detail, interpolate the kernel and design the
 * phase filters.
 */
#include "auraCalc/cicAuraCalculatorLinear.h"

#include "auraCalc/cicAuraCalculatorDataSelection.h"
#include "error/cicExceptions.h"

#include <algorithm>
#include <numeric>
#include <span>

namespace camera_image_core::aura_calc {

namespace {

// Below this downscale ratio the first-generation scaler node uses neutral defaults.
constexpr double kSmallestTunedRatio = 12.0 / 41.0;
constexpr double kNeutral = 0.5;
constexpr double kMaximumRatio = 0.8;
// Defaults of the tuned ratios, in the order the node reads them.
constexpr double kTunedFirstDefault = 0.0;
constexpr double kTunedSecondDefault = 4.0;
// The smallest ratio of every ratio matrix; strengths assume it without a phase budget too.
constexpr double kMinimumRatio = 0.2;

} // namespace

AuraCalculatorLinear::AuraCalculatorLinear(uint8_t modeFlag)
    : AuraCalculatorBase(modeFlag)
{
}

const FilterT<double>* AuraCalculatorLinear::getFilters(uint32_t sensor)
{
    // Recomputes on every call, so the returned bank reflects the settings at the time of this
    // call.
    compute(sensor, false);
    return &m_filters;
}

const FilterT<int32_t>* AuraCalculatorLinear::getFiltersInt(uint32_t sensor, uint32_t bits, uint32_t maxBits)
{
    compute(sensor, true);
    quantizeFilterBank(bits, maxBits, m_filters, m_filtersInt);
    return &m_filtersInt;
}

void AuraCalculatorLinear::compute(uint32_t sensor, bool integerOutput)
{
    prepareComputation(sensor, integerOutput);
    const HardcodedFilterbank bank = selectHardcodedFilterbank(sensor, m_numberOfTaps, m_effect);
    // A bank whose tap count differs from the setting is refused before it is loaded.
    if (bank.numberOfTaps != m_numberOfTaps) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Problematic hardcoded filterbank for linear filtering!");
    }
    m_filterbankId.assign(bank.name, bank.nameLength);
    const size_t values = size_t{bank.numberOfFilters} * bank.numberOfTaps;
    loadFilterbank(m_filterbank, bank.numberOfFilters, bank.numberOfTaps, std::span(bank.sharpness0, values),
                   std::span(bank.sharpness1, values), std::span(bank.optimizedFrequencies, bank.numberOfFilters));
    reduceRatio();
    // The ratio is passed by reference and comes back lowered to at most 0.8.
    m_state.cutoff = cutoffFromDetail(m_detail, m_state.detailGain, m_state.ratio);
    m_state.kernel = interpolateKernel(m_filterbank, m_numberOfTaps, m_sharpening, m_state.cutoff);
    designPhaseFilters();
}

double AuraCalculatorLinear::rawRatio() const
{
    return m_outputScaleFactor < m_inputScaleFactor ? static_cast<double>(m_outputScaleFactor) / m_inputScaleFactor
                                                    : 1.0;
}

void AuraCalculatorLinear::getDefaultSharpeningAndDetail(double& first, double& second) const
{
    // 12/41 is about 0.293. Below it both values are 0.5; from it on they are 0 and 4.
    if (rawRatio() < kSmallestTunedRatio) {
        first = kNeutral;
        second = kNeutral;
    } else {
        first = kTunedFirstDefault;
        second = kTunedSecondDefault;
    }
}

void AuraCalculatorLinear::getStrengths(double& first, double& second) const
{
    double ratio = rawRatio();
    if (ratio < kSmallestTunedRatio) {
        first = kNeutral;
        second = kNeutral;
        return;
    }
    double minimumRatio = kMinimumRatio;
    // With a phase budget the ratio is the one the budget can express: 17 in and 10 out with
    // budget 8 become 5/3, giving 0.6 instead of about 0.588.
    if (m_maxPhaseNumber != 0) {
        int rowCount = 0;
        std::vector<std::vector<double>> rows;
        selectRatioMatrix(m_maxPhaseNumber, minimumRatio, rowCount, rows);
        const uint32_t divisor = std::gcd(m_inputScaleFactor, m_outputScaleFactor);
        uint32_t m = m_inputScaleFactor / divisor;
        uint32_t n = m_outputScaleFactor / divisor;
        if (m_maxPhaseNumber < n) {
            approximateRatio(m_maxPhaseNumber, m, n);
        }
        ratio = n < m ? static_cast<double>(n) / m : 1.0;
    }
    const double limited = std::min(ratio, kMaximumRatio);
    // At ratio 0.5 without a budget, second = (0.65 - 0.5) / 0.3 + 0.5 = 1 and first = (0.35 -
    // 0.5) / 0.3 + 0.5 = 0. At ratio 0.8, second is 0.5 and first is 0.
    second = (std::min(1.3 * limited, kMaximumRatio) - limited) / (0.6 * limited) + 0.5;
    const double g = std::max(limited, minimumRatio);
    first = (std::max(0.7 * g, minimumRatio) - g) / (0.6 * g) + 0.5;
    first = std::clamp(first, 0.0, 1.0);
    second = std::clamp(second, 0.0, 1.0);
}

} // namespace camera_image_core::aura_calc
