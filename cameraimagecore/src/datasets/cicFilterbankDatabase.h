#pragma once

#include "datasets/cicDatasetRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace camera_image_core {

// One scaler prototype filter bank: numberOfFilters filters of numberOfTaps taps, filter f
// designed for the cutoff optimizedFrequencies[f] (ascending). The sharpness sets hold the filters
// one after another: tap t of filter f at f * numberOfTaps + t.
struct FilterbankData {
    std::string id;
    int32_t numberOfFilters = 0;
    int32_t numberOfTaps = 0;
    std::vector<double> optimizedFrequencies;
    std::vector<double> sharpness0;
    std::vector<double> sharpness1;
};

// The scaler prototype filter banks, keyed by identifier for each (FilterEffect, ColorSpaceChannel)
// pair (1, 1), (1, 2), (2, 1) and (2, 2), with the default identifier of each pair. Banks are
// only added or replaced, never removed. Failures are thrown as CicSignal.
class FilterbankDatabase {
public:
    // Stores the bank under its identifier for the pair, replacing a bank of that identifier; when
    // isDefault, the bank's identifier becomes the pair's default. Another pair: code 3.
    void addFilterbankData(int effect, int channel, const FilterbankData& bank, bool isDefault);

    // Whether a bank of that identifier is loaded for the pair. Another pair: code 3.
    bool isValidFilterbankId(int effect, int channel, const std::string& id) const;

    // The bank of that identifier for the pair. An empty identifier: code 3; another pair: code 3;
    // no such bank: code 6.
    const FilterbankData& selectFilterbankData(int effect, int channel, const std::string& id) const;

    // The default identifier of the pair; none recorded (also for another pair): code 34.
    std::string getDefaultFilterbankId(int effect, int channel) const;

    // The preambles of the filterbank datasets converted so far, in load order.
    void addPreamble(DatasetPreamble preamble) { m_preambles.push_back(std::move(preamble)); }
    const std::vector<DatasetPreamble>& getPreambles() const { return m_preambles; }

private:
    using BankMap = std::map<std::string, FilterbankData>;

    // The map of a supported pair, or null.
    const BankMap* findBanks(int effect, int channel) const;
    BankMap* findBanks(int effect, int channel);

    BankMap m_textureLuma;
    BankMap m_textureChroma;
    BankMap m_smoothLuma;
    BankMap m_smoothChroma;
    std::vector<DatasetPreamble> m_preambles;
    std::map<std::pair<int, int>, std::string> m_defaultIds;
};

} // namespace camera_image_core
