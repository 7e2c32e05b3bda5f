/*
 * Applies an ND-filter correction dataset to the unit white-balance tables. Table 1 becomes table
 * 0 with each row's red gain, blue gain and slope multiplied by per-row factors, and the dataset's
 * row temperatures must match table 0. setFilterCalibrationBlob checks size, header type and CRC,
 * then applies and stores the dataset. applyFilterCorrection and resetFilterCalibrationBlob
 * recompute table 1 from the stored dataset, and filterCorrectedRecordTables applies it to other
 * tables. Without a dataset, table 1 is a copy of table 0, and every path needs unit tables and an
 * object that keeps the dataset.
 */
#include "calibration/cicCameraCalibrationDatabase.h"
#include "datasets/cicDatasetHeader.h"
#include "datasets/cicDatasetMessages.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"
#include "protos/nd_filter_unitcalibration.pb.h"

#include <cmath>

namespace camera_image_core {

namespace {

constexpr size_t kMinimumDatasetSize = 64;
constexpr uint16_t kNdFilterDatasetType = 48;
constexpr uint16_t kNdFilterDatasetSubtype = 16;
constexpr uint64_t kValuesPerCorrectionRow = 4;
constexpr double kCctTolerance = 0.00001;

} // namespace

void CameraCalibrationDatabase::setFilterCalibrationBlob(const uint8_t* data, size_t length)
{
    if (length < kMinimumDatasetSize) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "Buffer to small to be a compatible file");
    }
    DatasetHeader header;
    header.parse(data);
    if (header.getType() != kNdFilterDatasetType || header.getSubtype() != kNdFilterDatasetSubtype) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Data is not a valid");
    }
    // The CRC covers every byte after the header, and the header must also flag that a CRC was
    // set.
    const uint32_t crc = crc32(data + DatasetHeader::kSize, length - DatasetHeader::kSize);
    if ((header.getFlags() & DatasetHeader::kFlagCrcSet) == 0 || crc != header.getCrc()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid CRC32 checksum");
    }
    std::vector<uint8_t> blob(data, data + length);
    // refuseFilterCorrection always throws, so this branch stores the dataset and then fails the
    // call; the code below runs only when unit tables are present.
    if (!m_keepsFilterBlob || m_unitTables.empty()) {
        // Kept all the same: a unit calibration installed later applies it.
        m_filterCalibrationBlob = std::move(blob);
        refuseFilterCorrection();
    }
    // A dataset that cannot be applied is neither applied nor stored.
    m_unitTables = filterCorrectedTables(m_unitTables, blob);
    m_filterCalibrationBlob = std::move(blob);
}

void CameraCalibrationDatabase::resetFilterCalibrationBlob()
{
    m_filterCalibrationBlob.clear();
    // The clear comes first, so it holds even when the recompute throws; with no dataset, table 1
    // is reset to a copy of table 0.
    applyFilterCorrection();
}

void CameraCalibrationDatabase::applyFilterCorrection()
{
    m_unitTables = filterCorrectedTables(m_unitTables, m_filterCalibrationBlob);
}

std::vector<WhiteBalanceTable>
CameraCalibrationDatabase::filterCorrectedRecordTables(const std::vector<WhiteBalanceTable>& recordTables)
{
    try {
        return filterCorrectedTables(recordTables, m_filterCalibrationBlob);
    } catch (const CicSignal&) {
        // Without unit tables the stored dataset has never been checked. Found not to apply to the
        // first unit calibration it meets, it is dropped, as it would have been refused had it come
        // after that calibration; kept, it would refuse every later record of one table alike.
        if (!recordTables.empty() && m_unitTables.empty()) {
            m_filterCalibrationBlob.clear();
            logError(CIC_LOCATION,
                     "ND-filter correction dataset does not apply to the unit calibration; dataset dropped");
        }
        throw;
    }
}

// Always throws: not supported when the object does not keep the dataset, otherwise an illegal
// call because no unit tables exist yet.
void CameraCalibrationDatabase::refuseFilterCorrection() const
{
    if (!m_keepsFilterBlob) {
        throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION, "Call illegal for current object configuration");
    }
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "No unit calibration data has been loaded before");
}

std::vector<WhiteBalanceTable>
CameraCalibrationDatabase::filterCorrectedTables(const std::vector<WhiteBalanceTable>& unitTables,
                                                 const std::vector<uint8_t>& blob) const
{
    if (!m_keepsFilterBlob || unitTables.empty()) {
        refuseFilterCorrection();
    }
    std::vector<WhiteBalanceTable> tables = unitTables;
    // A single table is duplicated so that index 1 exists to take the corrected copy; tables past
    // index 1 are passed through unchanged.
    if (tables.size() == 1) {
        tables.push_back(tables[0]);
    }
    if (blob.empty()) {
        tables[1] = tables[0];
        return tables;
    }
    datasets_protobuf::NdFilterUnitcalibration message;
    if (!dataset_messages::parsePayload(message, blob.data() + DatasetHeader::kSize,
                                        blob.size() - DatasetHeader::kSize)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Failed to parse data via protobuf");
    }
    if (!message.has_relative_correction_table()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Missing filter correction data");
    }
    const cic_protobuf::Array2dOfReal& correction = message.relative_correction_table();
    const WhiteBalanceTable& table0 = tables[0];
    if (correction.rows() != table0.size()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Filter correction table size doesn't match loaded unit calibration");
    }
    // Each correction row holds four values: the CCT, then the red-gain, blue-gain and slope
    // factors. For example, 5 rows need at least 20 values.
    if (static_cast<uint64_t>(correction.values_size()) < kValuesPerCorrectionRow * correction.rows()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Filter correction table holds too few values");
    }
    WhiteBalanceTable& table1 = tables[1];
    // Rows added here (table 1 was installed shorter than table 0) take table 0's temperatures.
    for (size_t i = table1.size(); i < table0.size(); ++i) {
        table1.push_back(WhiteBalanceRecord{table0[i].cct, 0.0, 0.0, 0.0});
    }
    // Cuts a table 1 that is longer than table 0, so both end with the same rows.
    table1.resize(table0.size());
    for (size_t i = 0; i < table0.size(); ++i) {
        // Row i reads values 4i to 4i+3; row 2 uses values 8 to 11.
        const int base = static_cast<int>(kValuesPerCorrectionRow * i);
        // Written so that a NaN temperature fails.
        if (!(std::fabs(static_cast<double>(table0[i].cct) - correction.values(base)) <= kCctTolerance)) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Incompatible CCT entry");
        }
        // The factors scale table 0, not the previous table 1, so applying the same dataset again
        // gives the same result.
        table1[i].rGain = correction.values(base + 1) * table0[i].rGain;
        table1[i].bGain = correction.values(base + 2) * table0[i].bGain;
        table1[i].slope = correction.values(base + 3) * table0[i].slope;
        if (!std::isfinite(table1[i].rGain) || !std::isfinite(table1[i].bGain) || !std::isfinite(table1[i].slope)) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Filter correction factor is not finite");
        }
    }
    return tables;
}

} // namespace camera_image_core
