/*
 * Runs the shared steps of one filter computation in a fixed order. prepareComputation resets
 * m_state and the result banks, and the subclass then loads m_filterbank and sets the state's
 * kernel. reduceRatio fits the ratio to that bank, and designPhaseFilters turns the kernel into
 * one filter per phase. All steps read and write the same members, so they must run in this order
 * within one computation.
 */
#include "auraCalc/cicAuraCalculatorBase.h"

#include "auraCalc/cicAuraPhaseDesign.h"
#include "cicFilterSelection.h"

#include <algorithm>
#include <numeric>

namespace camera_image_core::aura_calc {

namespace {

constexpr double kDetailGain = 0.3;
constexpr double kWindowBlend = 0.2;
// Tap counts above this blend the Hamming window into the phase filters.
constexpr uint32_t kMaxTapsWithoutWindow = 6;

// Output over input when the image shrinks, else 1: 4 in and 3 out give 0.75, while 3 in and 4 out
// give 1.
double downscaleRatio(uint32_t reducedInput, uint32_t reducedOutput)
{
    return reducedOutput < reducedInput ? static_cast<double>(reducedOutput) / reducedInput : 1.0;
}

} // namespace

AuraCalculatorBase::AuraCalculatorBase(uint8_t modeFlag)
    : AuraCalculatorCommon(modeFlag)
{
}

void AuraCalculatorBase::prepareComputation(uint32_t sensor, bool integerOutput)
{
    checkSensorAndTaps(sensor);
    m_state = AuraComputationState{};
    m_state.modeFlag = m_modeFlag;
    m_state.sensor = sensor;
    m_state.integerOutput = integerOutput ? 1 : 0;
    m_state.detailGain = kDetailGain;
    // A custom sensor keeps the prototype bank it already holds. Any other sensor starts with an
    // empty bank and must load one before reduceRatio, whose frequency lookups throw
    // std::out_of_range on an empty bank.
    if (sensor != SensorIdCustom) {
        m_filterbank.clear();
    }
    m_filtersInt.reset();
    m_filters.reset();
    const uint32_t divisor = std::gcd(m_inputScaleFactor, m_outputScaleFactor);
    m_state.reducedInput = m_inputScaleFactor / divisor;
    m_state.reducedOutput = m_outputScaleFactor / divisor;
    m_state.ratio = downscaleRatio(m_state.reducedInput, m_state.reducedOutput);
}

void AuraCalculatorBase::reduceRatio()
{
    // Only 9, 11, 13 and 15 taps get the 0.2 window weight; 4, 5 and 6 taps get none.
    m_state.windowBlend = m_numberOfTaps > kMaxTapsWithoutWindow ? kWindowBlend : 0.0;
    const uint32_t divisor = std::gcd(m_inputScaleFactor, m_outputScaleFactor);
    m_state.reducedInput = m_inputScaleFactor / divisor;
    m_state.reducedOutput = m_outputScaleFactor / divisor;
    // Only hardware layouts whose phase budget is below the reduced output count are approximated:
    // 17 in and 10 out with budget 8 become 5/3.
    if (m_state.modeFlag != 0 && m_maxPhaseNumber > 0 && m_maxPhaseNumber < m_state.reducedOutput) {
        approximateRatio(m_maxPhaseNumber, m_state.reducedInput, m_state.reducedOutput);
    }
    const std::vector<double>& frequencies = m_filterbank.optimizedFrequencies;
    m_state.ratio = downscaleRatio(m_state.reducedInput, m_state.reducedOutput);
    // The ratio is kept within the bank's first and last optimised frequency.
    m_state.ratio = std::min(m_state.ratio, frequencies.at(frequencies.size() - 1));
    m_state.ratio = std::max(m_state.ratio, frequencies.at(0));
}

void AuraCalculatorBase::designPhaseFilters()
{
    if (m_state.modeFlag == 0) {
        layoutUniformPhases(m_maxPhaseNumber, m_state.integerOutput != 0, m_state.reducedInput, m_state.reducedOutput,
                            m_filters);
    } else {
        layoutHardwarePhases(m_state.reducedInput, m_state.reducedOutput, m_inputScaleFactor, m_outputScaleFactor,
                             m_parallelFpgaCores, m_filters);
    }
    m_state.phaseFilters.clear();
    // Designs one filter for each phase that the layout wrote into m_filters.phases; the state
    // keeps its own copy of the list.
    for (const double phase : m_filters.phases) {
        m_state.phaseFilters.push_back(designPhaseFilter(phase, m_numberOfTaps, m_state.windowBlend, m_state.kernel));
    }
    m_filters.coefficients = m_state.phaseFilters;
}

} // namespace camera_image_core::aura_calc
