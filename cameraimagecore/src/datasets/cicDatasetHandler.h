#pragma once

#include "datasets/cicDatasetHeader.h"
#include "datasets/cicDatasetRecords.h"
#include "datasets/cicFilterbankDatabase.h"

#include <cstddef>
#include <cstdint>

namespace camera_image_core {

// The tuning datasets of one third-generation image core: per kind (Sarn noise reduction, Noise
// 4D LUT, filter banks, QUORCORE) the converted record, the header of the last dataset converted
// and a loaded flag. Records stay at fixed places, so consumers keep pointers to them for the
// life of the handler; a later load of the same kind rewrites the record in place. The protobuf
// message of a payload lives only during its conversion. Failures are thrown as CicSignal.
class DatasetHandler {
public:
    // The kind identifiers loadDataset returns: subtype x 65,536 + type.
    static constexpr uint32_t kSarnKind = 16u << 16 | 16u;
    static constexpr uint32_t kNoise4dLutKind = 32u << 16 | 16u;
    static constexpr uint32_t kFilterbanksKind = 16u << 16 | 32u;
    static constexpr uint32_t kQuorcoreKind = 16u << 16 | 64u;

    DatasetHandler() = default;
    DatasetHandler(const DatasetHandler&) = delete;
    DatasetHandler& operator=(const DatasetHandler&) = delete;

    // Reads one container of size bytes, converts its payload into the record of its kind and
    // returns the kind identifier. A dataset whose kind is loaded and whose set CRC equals the
    // stored one is taken as already present and not parsed again. After a failure the kind's
    // header and loaded flag keep their values; the Sarn, Noise 4D LUT and QUORCORE records too.
    uint32_t loadDataset(const uint8_t* data, size_t size);

    // The embedded defaults. Sarn index 0 or 1 (else code 3).
    const SarnDatasetRecord& loadDefaultSarnDataset(int index);
    const Noise4dLutDatasetRecord& loadDefaultNoise4dLutDataset();
    // Its banks become the defaults of their (effect, channel) pairs.
    FilterbankDatabase& loadDefaultFilterbanksDataset();

    // Each throws code 6 while its kind is not loaded.
    const Noise4dLutDatasetRecord& getNoise4dLutDataset() const;
    const FilterbankDatabase& getFilterbankDatabase() const;
    const QuorcoreDatasetRecord& getQuorcoreDataset() const;

    bool isSarnLoaded() const { return m_sarnLoaded; }
    bool isNoise4dLutLoaded() const { return m_noise4dLutLoaded; }
    bool isFilterbanksLoaded() const { return m_filterbanksLoaded; }
    bool isQuorcoreLoaded() const { return m_quorcoreLoaded; }

private:
    using Converter = void (DatasetHandler::*)(const uint8_t* payload, size_t size);
    struct KindState {
        DatasetHeader* header;
        bool* loaded;
        Converter convert;
    };
    // The state of a supported (type, subtype) pair; another pair throws code 33.
    KindState selectKind(const DatasetHeader& header);

    void parseSarnDataset(const uint8_t* payload, size_t size);
    void parseNoise4dLutDataset(const uint8_t* payload, size_t size);
    void parseFilterbanksDataset(const uint8_t* payload, size_t size);
    void parseQuorcoreDataset(const uint8_t* payload, size_t size);

    DatasetHeader m_sarnHeader;
    SarnDatasetRecord m_sarn;
    bool m_sarnLoaded = false;
    DatasetHeader m_noise4dLutHeader;
    Noise4dLutDatasetRecord m_noise4dLut;
    bool m_noise4dLutLoaded = false;
    DatasetHeader m_filterbanksHeader;
    FilterbankDatabase m_filterbanks;
    bool m_filterbanksLoaded = false;
    bool m_loadingDefaults = false; // banks converted while set become their pair's default
    DatasetHeader m_quorcoreHeader;
    QuorcoreDatasetRecord m_quorcore;
    bool m_quorcoreLoaded = false;
};

} // namespace camera_image_core
