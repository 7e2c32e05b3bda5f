/*
 * Converts a filter-bank dataset payload into the handler's filter-bank database. For each bank,
 * the effect and colour-space channel are mapped to internal codes and the bank's shape is
 * checked. Its frequencies and two sharpness tables are then copied into a FilterbankData and
 * added under that pair. The preamble is added once, after all banks. An unknown enum value throws
 * as unsupported content and a shape mismatch as data missing; earlier banks of the same payload
 * have already been handed to the database by then.
 */
#include "cicFilterSelection.h"
#include "datasets/cicDatasetHandler.h"
#include "datasets/cicDatasetMessages.h"
#include "error/cicExceptions.h"
#include "protos/filterbanks_dataset.pb.h"

#include <cstdint>
#include <string>

namespace camera_image_core {

using namespace dataset_messages;

namespace {

using MessageBank = datasets_protobuf::Filterbank;

// Maps the protobuf effect value to the internal effect code; any value not listed, including one
// unknown to this schema, throws.
int convertEffect(int effect)
{
    switch (effect) {
    case MessageBank::FILTEREFFECT_TEXTURE:
        return FilterEffectTexture;
    case MessageBank::FILTEREFFECT_SMOOTH:
        return FilterEffectSmooth;
    default:
        throw CicSignal(ErrorCodeUnsupportedDatasetContent, CIC_LOCATION,
                        "Filterbank dataset with unsupported Effect: " + std::to_string(effect));
    }
}

// Same mapping and failure rule as convertEffect, for the luma or chroma channel.
int convertChannel(int channel)
{
    switch (channel) {
    case MessageBank::FILTERCOLORSPACECHANNEL_LUMA:
        return ColorSpaceChannelLuma;
    case MessageBank::FILTERCOLORSPACECHANNEL_CHROMA:
        return ColorSpaceChannelChroma;
    default:
        throw CicSignal(ErrorCodeUnsupportedDatasetContent, CIC_LOCATION,
                        "Filterbanks dataset with unsupported Color Space Channel: " + std::to_string(channel));
    }
}

// F frequencies and two tables of F rows of T columns holding F x T values each; F and T must
// also fit the bank's 32-bit signed counts.
bool hasBankShape(const MessageBank& bank)
{
    // Both counts are widened to 64 bits so the bounds and the product test cannot overflow; e.g.
    // 8 filters and 64 taps require 8 frequencies and exactly 512 values in each sharpness table.
    const uint64_t filters = bank.number_of_filters();
    const uint64_t taps = bank.number_of_taps();
    auto tableFits = [&](const cic_protobuf::Array2dOfReal& table) {
        return table.rows() == filters && table.columns() == taps &&
               holdsRowsTimesColumns(filters, taps, static_cast<uint64_t>(table.values_size()));
    };
    // The INT32_MAX bounds make the later casts to int32_t exact.
    return filters <= INT32_MAX && taps <= INT32_MAX &&
           static_cast<uint64_t>(bank.optimized_frequencies_size()) == filters &&
           tableFits(bank.filterbank_sharpness_0()) && tableFits(bank.filterbank_sharpness_1());
}

} // namespace

void DatasetHandler::parseFilterbanksDataset(const uint8_t* payload, size_t size)
{
    datasets_protobuf::FilterbanksDataset message;
    if (!parsePayload(message, payload, size)) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Failed to parse filterbanks Dataset!");
    }
    for (const MessageBank& bank : message.filterbanks()) {
        // The enum conversions run before the shape check, so a bank with an unknown effect
        // reports unsupported content even when it is also malformed.
        const int effect = convertEffect(bank.effect());
        const int channel = convertChannel(bank.color_space_channel());
        if (!hasBankShape(bank)) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Malformed Filterbanks Dataset!");
        }
        FilterbankData data;
        data.id = bank.filterbank_id();
        data.numberOfFilters = static_cast<int32_t>(bank.number_of_filters());
        data.numberOfTaps = static_cast<int32_t>(bank.number_of_taps());
        data.optimizedFrequencies.assign(bank.optimized_frequencies().begin(), bank.optimized_frequencies().end());
        data.sharpness0.assign(bank.filterbank_sharpness_0().values().begin(),
                               bank.filterbank_sharpness_0().values().end());
        data.sharpness1.assign(bank.filterbank_sharpness_1().values().begin(),
                               bank.filterbank_sharpness_1().values().end());
        // m_loadingDefaults is true only while loadDefaultFilterbanksDataset runs, which tells the
        // database whether this bank becomes its pair's default.
        m_filterbanks.addFilterbankData(effect, channel, data, m_loadingDefaults);
    }
    m_filterbanks.addPreamble(convertPreamble(message.preamble()));
}

} // namespace camera_image_core
