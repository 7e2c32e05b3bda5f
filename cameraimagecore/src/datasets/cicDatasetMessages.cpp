/*
 * Shared helpers of the dataset converters. They parse payloads with a size bound, run
 * overflow-checked shape tests, and copy the preamble and two-dimensional real tables into record
 * types.
 */
#include "datasets/cicDatasetMessages.h"

#include <climits>

namespace camera_image_core::dataset_messages {

bool parsePayload(google::protobuf::MessageLite& message, const uint8_t* payload, size_t size)
{
    // ParseFromArray takes an int size, so a larger payload is refused instead of being passed
    // with a truncated length.
    if (size > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    return message.ParseFromArray(payload, static_cast<int>(size));
}

bool holdsRowsTimesColumns(uint64_t rows, uint64_t columns, uint64_t count)
{
    uint64_t product = 0;
    // Overflow counts as a mismatch; e.g. 2^33 rows x 2^31 columns would wrap to 0 and otherwise
    // match an empty value list.
    return !__builtin_mul_overflow(rows, columns, &product) && product == count;
}

DatasetPreamble convertPreamble(const cic_protobuf::Preamble& preamble)
{
    DatasetPreamble converted;
    converted.name = preamble.name();
    converted.versionId = preamble.version_id();
    converted.sensorIds.assign(preamble.sensor_id().begin(), preamble.sensor_id().end());
    converted.cameraIds.assign(preamble.camera_id().begin(), preamble.camera_id().end());
    converted.description = preamble.description();
    return converted;
}

bool hasConsistentShape(const cic_protobuf::Array2dOfReal& table)
{
    return holdsRowsTimesColumns(table.rows(), table.columns(), static_cast<uint64_t>(table.values_size())) &&
           (table.columns() > 0 || table.rows() == 0);
}

std::vector<std::vector<double>> tableRows(const cic_protobuf::Array2dOfReal& table)
{
    // One vector per row is allocated up front; the shape check has already bounded rows by the
    // value count.
    std::vector<std::vector<double>> rows(table.rows());
    const auto values = table.values().begin();
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row r starts at value r x columns; with 3 columns, row 2 starts at value 6.
        const auto first = values + static_cast<ptrdiff_t>(r * table.columns());
        rows[r].assign(first, first + table.columns());
    }
    return rows;
}

} // namespace camera_image_core::dataset_messages
