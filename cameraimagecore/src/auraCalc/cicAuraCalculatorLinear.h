#pragma once

#include "auraCalc/cicAuraCalculatorBase.h"

namespace camera_image_core::aura_calc {

// A scaler calculator whose prototype filters come from the banks built into the library, chosen
// by sensor, tap count and bank variant (the settings' effect); its cutoff always follows the
// detail formula.
class AuraCalculatorLinear : public AuraCalculatorBase {
public:
    explicit AuraCalculatorLinear(uint8_t modeFlag);

    // The bank variant: 6 and 7 choose between the 6-tap banks.
    void setEffect(int32_t value) { m_effect = value; }

    // Computes the double bank; the pointer stays valid until the next computation.
    const FilterT<double>* getFilters(uint32_t sensor);
    // Computes the bank for integer output and quantises it (CicSignal 5 when a tap exceeds
    // 2^maxBits).
    const FilterT<int32_t>* getFiltersInt(uint32_t sensor, uint32_t bits, uint32_t maxBits);

    // Sharpening and detail defaults of the first-generation scaler node for the raw ratio.
    void getDefaultSharpeningAndDetail(double& first, double& second) const;
    // Texture and smoothing strengths of the first-generation scaler node, each within [0, 1].
    void getStrengths(double& first, double& second) const;

private:
    void compute(uint32_t sensor, bool integerOutput);
    double rawRatio() const;
};

} // namespace camera_image_core::aura_calc
