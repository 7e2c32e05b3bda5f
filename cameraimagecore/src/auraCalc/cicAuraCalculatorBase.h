#pragma once

#include "auraCalc/cicAuraCalculatorCommon.h"
#include "auraCalc/cicAuraFilterDesign.h"
#include "auraCalc/cicAuraFilterT.h"

#include <cstdint>
#include <vector>

namespace camera_image_core::aura_calc {

// The working record of one filter computation, reset when a computation starts.
struct AuraComputationState {
    uint8_t modeFlag = 0;
    uint32_t sensor = 0;
    uint8_t integerOutput = 0;
    double detailGain = 0.3;
    uint32_t reducedInput = 1;  // M
    uint32_t reducedOutput = 1; // N
    double ratio = 0.0;         // downscale ratio N / M, 1 for upscaling
    double cutoff = 0.0;
    std::vector<double> kernel; // the prototype filter
    double windowBlend = 0.0;   // weight of the Hamming window of the phase filters
    std::vector<std::vector<double>> phaseFilters;
};

// What every AURA calculator owns besides its settings, and the steps of the filter design that
// they share: the computation state, the prototype filter bank and the two result banks.
class AuraCalculatorBase : public AuraCalculatorCommon {
protected:
    explicit AuraCalculatorBase(uint8_t modeFlag);

    // Checks sensor and taps and starts a computation: state and result banks reset, the
    // prototype bank emptied unless the sensor is custom, the reduced ratio computed.
    void prepareComputation(uint32_t sensor, bool integerOutput);

    // The reduced ratio of the computation (approximated to the phase budget for hardware
    // layouts), the downscale ratio clamped to the prototype bank's frequency range and the
    // window blend of the tap count.
    void reduceRatio();

    // Lays the phases out and designs one phase filter per phase from the state's kernel, then
    // copies them into the double bank's coefficients.
    void designPhaseFilters();

    AuraComputationState m_state;
    AuraFilterbank m_filterbank;
    FilterT<int32_t> m_filtersInt;
    FilterT<double> m_filters;
};

} // namespace camera_image_core::aura_calc
