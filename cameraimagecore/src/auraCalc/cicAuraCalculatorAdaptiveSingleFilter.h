#pragma once

#include "auraCalc/cicAuraCalculatorBase.h"
#include "cicFilterSelection.h"

#include <span>
#include <string>
#include <vector>

namespace camera_image_core {
class FilterbankDatabase;
}

namespace camera_image_core::aura_calc {

// One adaptive scaler filter (texture or smooth, for luma or chroma) whose prototype filters come
// from a filter bank of the database, or from the caller for the custom sensor. A computation is
// split in two so that a set can blend the kernels of its two filters in between:
// computeKernel, then finishFilters.
class AuraCalculatorAdaptiveSingleFilter : public AuraCalculatorBase {
public:
    // Takes the database's default filterbank ID of (effect, channel); the database is not owned
    // and must outlive the filter.
    AuraCalculatorAdaptiveSingleFilter(uint8_t modeFlag, ColorSpaceChannel channel, FilterEffect effect,
                                       const FilterbankDatabase* database);

    // Selects a bank of the database for (effect, channel): empty -> code 3, unknown -> code 31.
    void setFilterbankId(const std::string& id);
    const std::string& getFilterbankId() const { return m_filterbankId; }

    // The prototype bank of the custom sensor (1): numberOfFilters filters of numberOfTaps taps,
    // filter after filter; also sets the tap count, which need not be one the setter accepts.
    void setCustomFilterBank(uint32_t numberOfFilters, uint32_t numberOfTaps, std::span<const double> sharpness0,
                             std::span<const double> sharpness1, std::span<const double> optimizedFrequencies);

    // Starts a computation and returns the prototype kernel for the settings.
    std::vector<double> computeKernel(uint32_t sensor, bool integerOutput);

    // Designs the phase filters from the given (possibly blended) kernel into the double bank.
    void finishFilters(bool integerOutput, const std::vector<double>& kernel);

    const FilterT<double>* getFilters() const { return &m_filters; }
    // The double bank quantised into the integer bank (CicSignal 5 when a tap exceeds 2^maxBits).
    const FilterT<int32_t>* getFiltersInt(uint32_t bits, uint32_t maxBits);

private:
    double computeCutoff();

    ColorSpaceChannel m_channel;
    const FilterbankDatabase* m_database;
    AuraCutoffTable m_cutoffTable{};
};

} // namespace camera_image_core::aura_calc
