/*
 * Computes one adaptive prototype kernel for a fixed filter effect and colour-space channel. The
 * kernel is interpolated from a filterbank, which is either looked up by ID in the database or
 * supplied by the caller. The cutoff is chosen by effect and channel, either from a cutoff table
 * or from the detail gain. A set or caller then passes back the final kernel, from which the phase
 * filters are designed and optionally quantised.
 */
#include "auraCalc/cicAuraCalculatorAdaptiveSingleFilter.h"

#include "auraCalc/cicAuraCutoffTables.h"
#include "datasets/cicFilterbankDatabase.h"
#include "error/cicExceptions.h"

namespace camera_image_core::aura_calc {

namespace {

const FilterbankDatabase& requireDatabase(const FilterbankDatabase* database)
{
    // The constructor runs this check, so later members use m_database without testing it for
    // null.
    if (!database) {
        throw CicSignal(ErrorCodeInternalError, CIC_LOCATION,
                        "Programming error: an adaptive AURA filter needs a filterbank database.");
    }
    return *database;
}

} // namespace

AuraCalculatorAdaptiveSingleFilter::AuraCalculatorAdaptiveSingleFilter(uint8_t modeFlag, ColorSpaceChannel channel,
                                                                       FilterEffect effect,
                                                                       const FilterbankDatabase* database)
    : AuraCalculatorBase(modeFlag)
    , m_channel(channel)
    , m_database(database)
{
    // Must be assigned before the default ID lookup, which reads it.
    m_effect = effect;
    m_filterbankId = requireDatabase(m_database).getDefaultFilterbankId(m_effect, m_channel);
}

void AuraCalculatorAdaptiveSingleFilter::setFilterbankId(const std::string& id)
{
    // On either failure the previous ID stays.
    if (id.empty()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Attempt to set empty filterbank ID!");
    }
    if (!m_database->isValidFilterbankId(m_effect, m_channel, id)) {
        throw CicSignal(ErrorCodeUnsupportedFilterbank, CIC_LOCATION, "Attempt to set ID for unsupported filterbank!");
    }
    m_filterbankId = id;
}

void AuraCalculatorAdaptiveSingleFilter::setCustomFilterBank(uint32_t numberOfFilters, uint32_t numberOfTaps,
                                                             std::span<const double> sharpness0,
                                                             std::span<const double> sharpness1,
                                                             std::span<const double> optimizedFrequencies)
{
    loadFilterbank(m_filterbank, numberOfFilters, numberOfTaps, sharpness0, sharpness1, optimizedFrequencies);
    // Persists only for SensorIdCustom, because computeKernel reloads the database bank for every
    // other sensor.
    m_numberOfTaps = numberOfTaps;
}

std::vector<double> AuraCalculatorAdaptiveSingleFilter::computeKernel(uint32_t sensor, bool integerOutput)
{
    // Runs before the bank is loaded and the ratio is reduced.
    prepareComputation(sensor, integerOutput);
    if (sensor != SensorIdCustom) {
        const FilterbankData& bank = m_database->selectFilterbankData(m_effect, m_channel, m_filterbankId);
        loadFilterbank(m_filterbank, static_cast<uint32_t>(bank.numberOfFilters),
                       static_cast<uint32_t>(bank.numberOfTaps), bank.sharpness0, bank.sharpness1,
                       bank.optimizedFrequencies);
    }
    // When no table matches, the table from an earlier computation stays.
    if (const AuraCutoffTable* table = selectCutoffTable(m_effect, m_channel)) {
        m_cutoffTable = *table;
    }
    // Runs before computeCutoff, which reads m_state.ratio.
    reduceRatio();
    m_state.cutoff = computeCutoff();
    m_state.kernel = interpolateKernel(m_filterbank, m_numberOfTaps, m_sharpening, m_state.cutoff);
    return m_state.kernel;
}

double AuraCalculatorAdaptiveSingleFilter::computeCutoff()
{
    // Texture uses the table on either channel. Smooth uses it only on luma.
    if (m_effect == FilterEffectTexture || (m_effect == FilterEffectSmooth && m_channel == ColorSpaceChannelLuma)) {
        return cutoffFromTable(m_cutoffTable, m_detail, m_state.ratio);
    }
    if (m_effect == FilterEffectSmooth && m_channel == ColorSpaceChannelChroma) {
        return cutoffFromDetail(m_detail, m_state.detailGain, m_state.ratio);
    }
    // The message shows effect and channel as their integer values.
    throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                    "Illegal AURA computation input (Effect,Color Space Channel) : (" + std::to_string(m_effect) + "," +
                        std::to_string(m_channel) + ")");
}

void AuraCalculatorAdaptiveSingleFilter::finishFilters(bool integerOutput, const std::vector<double>& kernel)
{
    // Replaces the interpolated kernel with the caller's, for example a blended one, and stores
    // the flag as 0 or 1.
    m_state.kernel = kernel;
    m_state.integerOutput = integerOutput ? 1 : 0;
    designPhaseFilters();
}

const FilterT<int32_t>* AuraCalculatorAdaptiveSingleFilter::getFiltersInt(uint32_t bits, uint32_t maxBits)
{
    // Quantises the double bank from the last design. The returned pointer refers to this object's
    // member.
    quantizeFilterBank(bits, maxBits, m_filters, m_filtersInt);
    return &m_filtersInt;
}

} // namespace camera_image_core::aura_calc
