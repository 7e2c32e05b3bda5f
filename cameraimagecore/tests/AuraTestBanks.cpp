/*
 * Copies built-in filter banks of the linear calculator into FilterbankData records and files them
 * into a FilterbankDatabase for tests. builtInBank always asks for variant 0, so only sensor and
 * tap pairs valid under variant 0 can be used; any other pair signals from
 * selectHardcodedFilterbank.
 */
#include "AuraTestBanks.h"

#include "auraCalc/cicAuraCalculatorDataSelection.h"
#include "cicFilterSelection.h"

namespace TestSupport {

using namespace camera_image_core;

FilterbankData builtInBank(const std::string& id, uint32_t sensor, uint32_t taps)
{
    const aura_calc::HardcodedFilterbank bank = aura_calc::selectHardcodedFilterbank(sensor, taps, 0);
    // Widened to size_t before multiplying, so the value count cannot overflow 32 bits.
    const size_t values = size_t{bank.numberOfFilters} * bank.numberOfTaps;
    FilterbankData data;
    data.id = id;
    data.numberOfFilters = static_cast<int32_t>(bank.numberOfFilters);
    data.numberOfTaps = static_cast<int32_t>(bank.numberOfTaps);
    data.optimizedFrequencies.assign(bank.optimizedFrequencies, bank.optimizedFrequencies + bank.numberOfFilters);
    // Each sharpness set holds filters times taps values and is copied in full.
    data.sharpness0.assign(bank.sharpness0, bank.sharpness0 + values);
    data.sharpness1.assign(bank.sharpness1, bank.sharpness1 + values);
    return data;
}

FilterbankDatabase defaultDatabase()
{
    FilterbankDatabase database;
    const FilterbankData texture = builtInBank("TEXTURE", SensorIdPirl4, 9);
    // One texture record serves both channels. The last argument is true for the four pairs and
    // false only for the extra "SECOND" bank.
    database.addFilterbankData(FilterEffectTexture, ColorSpaceChannelLuma, texture, true);
    database.addFilterbankData(FilterEffectTexture, ColorSpaceChannelChroma, texture, true);
    database.addFilterbankData(FilterEffectSmooth, ColorSpaceChannelLuma, builtInBank("SMOOTH_LUMA", SensorIdPirl3, 9),
                               true);
    database.addFilterbankData(FilterEffectSmooth, ColorSpaceChannelChroma,
                               builtInBank("SMOOTH_CHROMA", SensorIdPirl3, 9), true);
    database.addFilterbankData(FilterEffectSmooth, ColorSpaceChannelLuma, builtInBank("SECOND", SensorIdPirl4, 9),
                               false);
    return database;
}

} // namespace TestSupport
