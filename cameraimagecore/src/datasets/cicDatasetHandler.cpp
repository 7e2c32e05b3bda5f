/*
 * Routes each dataset container by its header's type and subtype to one converter. The converter
 * parses the protobuf payload and compares every stated size with the values present before
 * copying anything. The kind's header and loaded flag are set only after the converter returns, so
 * a throw leaves them as they were. The Sarn and Noise 4D LUT converters build a local record and
 * move it in at the end. The default loaders feed embedded containers through the same path, and
 * the getters refuse any kind not yet loaded.
 */
#include "datasets/cicDatasetHandler.h"

#include "datasets/cicDatasetMessages.h"
#include "datasets/cicEmbeddedDatasets.h"
#include "error/cicExceptions.h"
#include "protos/noise_4d_lut_dataset.pb.h"
#include "protos/sarn_dataset.pb.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace camera_image_core {

using namespace dataset_messages;

namespace {

// Sets the flag for the life of the guard.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    // Clearing in the destructor resets the flag on exception paths too; it writes false rather
    // than the value held before the guard.
    ~FlagGuard() { m_flag = false; }
    // Copying is deleted so that exactly one guard clears the flag it set.
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
};

// Protobuf repeated-field sizes are int; widening them lets them compare with the unsigned
// dimension fields without sign mixing.
uint64_t countOf(int size)
{
    return static_cast<uint64_t>(size);
}

// Whether the table's four dimensions are the lengths of the four axes.
bool matchesAxes(const cic_protobuf::Array4dOfUInt32& table, const datasets_protobuf::Noise4dLutDataset& message)
{
    // x, y, z and w pair with the CCT, tint, ASA and level axes, the same order Noise4dTable uses
    // for indexing.
    return table.xs() == countOf(message.cct_points_size()) && table.ys() == countOf(message.tint_points_size()) &&
           table.zs() == countOf(message.asa_points_size()) && table.ws() == countOf(message.y_points_size());
}

// Whether the table holds the product of its four dimensions of values.
bool holdsAxesProduct(const cic_protobuf::Array4dOfUInt32& table)
{
    // Multiplies step by step in 64 bits and fails on any overflow, so huge dimensions cannot wrap
    // to a product that matches a short value list; e.g. 3 CCT x 2 tint x 4 ASA x 16 levels must
    // hold exactly 384 values.
    uint64_t planes = 0;
    uint64_t lines = 0;
    return !__builtin_mul_overflow(uint64_t{table.xs()}, uint64_t{table.ys()}, &planes) &&
           !__builtin_mul_overflow(planes, uint64_t{table.zs()}, &lines) &&
           holdsRowsTimesColumns(lines, table.ws(), countOf(table.values_size()));
}

// Whether every value of the old-weight table (the second entry of a row) is finite and its
// integer part fits 32 bits: the denoiser hands it out as a 32-bit integer.
bool holdsInt32Values(const std::vector<std::vector<double>>& rows)
{
    // Bounds are applied to the truncated value: 2147483647.9 and -2147483648.5 pass, 2147483648.0
    // fails. Rows with fewer than two entries are not checked.
    constexpr double kLimit = 2147483648.0; // 2^31
    return std::all_of(rows.begin(), rows.end(), [](const std::vector<double>& row) {
        return row.size() < 2 ||
               (std::isfinite(row[1]) && std::trunc(row[1]) >= -kLimit && std::trunc(row[1]) < kLimit);
    });
}

Noise4dTable convertNoiseTable(const cic_protobuf::Array4dOfUInt32& table)
{
    // Each 32-bit value is narrowed to uint16_t, keeping its low 16 bits (70000 becomes 4464).
    // total equals the axis product because holdsAxesProduct has passed.
    Noise4dTable converted;
    converted.cctCount = table.xs();
    converted.tintCount = table.ys();
    converted.asaCount = table.zs();
    converted.yCount = table.ws();
    converted.total = countOf(table.values_size());
    converted.values.reserve(converted.total);
    for (const uint32_t value : table.values()) {
        converted.values.push_back(static_cast<uint16_t>(value));
    }
    return converted;
}

} // namespace

uint32_t DatasetHandler::loadDataset(const uint8_t* data, size_t size)
{
    // The size is checked first because DatasetHeader::parse reads kSize bytes without any bound
    // of its own.
    if (!data || size < DatasetHeader::kSize) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Malformed Dataset! Shorter than its 32-byte header.");
    }
    DatasetHeader header;
    header.parse(data);
    const KindState kind = selectKind(header);
    // Example: type 16 with subtype 32 gives 32 x 65,536 + 16 = 2,097,168, which is
    // kNoise4dLutKind.
    const uint32_t kindId = uint32_t{header.getSubtype()} << 16 | header.getType();
    // A dataset is skipped only when the kind is loaded, both the stored and the new header have
    // the CRC flag set, and their CRC fields are equal. The payload's checksum is not computed
    // here.
    if (*kind.loaded && (kind.header->getFlags() & DatasetHeader::kFlagCrcSet) &&
        (header.getFlags() & DatasetHeader::kFlagCrcSet) && kind.header->getCrc() == header.getCrc()) {
        return kindId;
    }
    (this->*kind.convert)(data + DatasetHeader::kSize, size - DatasetHeader::kSize);
    *kind.header = header;
    *kind.loaded = true;
    // Reached only after the converter returned; the header and flag were written after it, so a
    // throw leaves both unchanged.
    return kindId;
}

DatasetHandler::KindState DatasetHandler::selectKind(const DatasetHeader& header)
{
    // Builds the same key as loadDataset, so the case labels line up with the kind constants.
    switch (uint32_t{header.getSubtype()} << 16 | header.getType()) {
    case kSarnKind:
        // The pointers refer to members and stay valid for the handler's life.
        return {&m_sarnHeader, &m_sarnLoaded, &DatasetHandler::parseSarnDataset};
    case kNoise4dLutKind:
        return {&m_noise4dLutHeader, &m_noise4dLutLoaded, &DatasetHandler::parseNoise4dLutDataset};
    case kFilterbanksKind:
        return {&m_filterbanksHeader, &m_filterbanksLoaded, &DatasetHandler::parseFilterbanksDataset};
    case kQuorcoreKind:
        return {&m_quorcoreHeader, &m_quorcoreLoaded, &DatasetHandler::parseQuorcoreDataset};
    default:
        throw CicSignal(ErrorCodeUnsupportedDatasetContent, CIC_LOCATION,
                        "Given binary data does not represent one of the supported datasets! Type is: " +
                            std::to_string(header.getType()) + " Subtype is : " + std::to_string(header.getSubtype()));
    }
}

const SarnDatasetRecord& DatasetHandler::loadDefaultSarnDataset(int index)
{
    if (index != 0 && index != 1) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown default SARN Dataset requested!");
    }
    const std::span<const uint8_t> dataset = index == 0 ? embeddedSarnDataset0() : embeddedSarnDataset1();
    // If the stored Sarn header carries the same set CRC, parsing is skipped and the record
    // already held is returned.
    loadDataset(dataset.data(), dataset.size());
    return m_sarn;
}

const Noise4dLutDatasetRecord& DatasetHandler::loadDefaultNoise4dLutDataset()
{
    const std::span<const uint8_t> dataset = embeddedNoise4dLutDataset();
    loadDataset(dataset.data(), dataset.size());
    return m_noise4dLut;
}

FilterbankDatabase& DatasetHandler::loadDefaultFilterbanksDataset()
{
    // Set before loading so parseFilterbanksDataset sees true; the guard clears it when this
    // function returns or throws.
    const FlagGuard loadingDefaults(m_loadingDefaults);
    const std::span<const uint8_t> dataset = embeddedFilterbanksDataset();
    loadDataset(dataset.data(), dataset.size());
    return m_filterbanks;
}

const Noise4dLutDatasetRecord& DatasetHandler::getNoise4dLutDataset() const
{
    // The loaded flag is set only by a successful loadDataset, so this throws until the first
    // conversion of this kind succeeds.
    if (!m_noise4dLutLoaded) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No valid Noise 4D LUT Dataset loaded!");
    }
    return m_noise4dLut;
}

const FilterbankDatabase& DatasetHandler::getFilterbankDatabase() const
{
    if (!m_filterbanksLoaded) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No valid Filterbanks Dataset loaded!");
    }
    return m_filterbanks;
}

const QuorcoreDatasetRecord& DatasetHandler::getQuorcoreDataset() const
{
    if (!m_quorcoreLoaded) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No valid QUORCORE Dataset loaded!");
    }
    return m_quorcore;
}

void DatasetHandler::parseSarnDataset(const uint8_t* payload, size_t size)
{
    datasets_protobuf::SarnDataset message;
    if (!parsePayload(message, payload, size)) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Failed to parse SARN Dataset!");
    }
    const cic_protobuf::SparseLut& lut = message.sparse_lut();
    const cic_protobuf::Array2dOfReal& oldWeights = message.old_weight_selected_table();
    // The sparse LUT's stated size must equal both value arrays, and the table must pass the shape
    // test, before anything is copied.
    if (lut.size() != countOf(lut.base_values_size()) || lut.size() != countOf(lut.delta_values_size()) ||
        !hasConsistentShape(oldWeights)) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Malformed SARN Dataset!");
    }

    SarnDatasetRecord record;
    record.preamble = convertPreamble(message.preamble());
    record.sparseLut.size = lut.size();
    record.sparseLut.baseValues.assign(lut.base_values().begin(), lut.base_values().end());
    record.sparseLut.deltaValues.assign(lut.delta_values().begin(), lut.delta_values().end());
    record.oldWeightSelectedTable.rows = oldWeights.rows();
    record.oldWeightSelectedTable.columns = oldWeights.columns();
    // tableRows relies on the shape already checked by hasConsistentShape.
    record.oldWeightSelectedTable.values = tableRows(oldWeights);
    // Checked on the local record, so m_sarn stays untouched when this throws.
    if (!holdsInt32Values(record.oldWeightSelectedTable.values)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Malformed SARN Dataset! An old weight is not finite or does not fit 32 bits.");
    }
    record.fullNoiseLut.assign(message.full_noise_lut().begin(), message.full_noise_lut().end());
    // Moving into the existing member replaces the record in place, keeping its address for
    // consumers that point at it.
    m_sarn = std::move(record);
}

void DatasetHandler::parseNoise4dLutDataset(const uint8_t* payload, size_t size)
{
    datasets_protobuf::Noise4dLutDataset message;
    if (!parsePayload(message, payload, size)) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Failed to parse Noise 4D LUT Dataset!");
    }
    // The three sigma tables share the message's four axes, so each must match them.
    const cic_protobuf::Array4dOfUInt32* tables[] = {&message.sigma_y(), &message.sigma_cb(), &message.sigma_cr()};
    for (const cic_protobuf::Array4dOfUInt32* table : tables) {
        if (!matchesAxes(*table, message)) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Malformed Noise 4D LUT Dataset!");
        }
    }
    for (const cic_protobuf::Array4dOfUInt32* table : tables) {
        // Axis agreement is checked for all three tables before any product is computed; the first
        // failing table throws.
        if (!holdsAxesProduct(*table)) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Malformed Noise 4D LUT Dataset!");
        }
    }

    Noise4dLutDatasetRecord record;
    record.preamble = convertPreamble(message.preamble());
    record.cctPoints.assign(message.cct_points().begin(), message.cct_points().end());
    record.tintPoints.assign(message.tint_points().begin(), message.tint_points().end());
    record.asaPoints.assign(message.asa_points().begin(), message.asa_points().end());
    record.yPoints.assign(message.y_points().begin(), message.y_points().end());
    // Conversion starts only after every table passed both checks, so no partial record is built.
    record.sigmaY = convertNoiseTable(message.sigma_y());
    record.sigmaCb = convertNoiseTable(message.sigma_cb());
    record.sigmaCr = convertNoiseTable(message.sigma_cr());
    record.noiseModelVersionNumber = message.noise_model_version_number();
    // Moved in last so a throw above leaves the stored record as it was.
    m_noise4dLut = std::move(record);
}

} // namespace camera_image_core
