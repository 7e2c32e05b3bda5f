#pragma once

#include "datasets/cicDatasetRecords.h"
#include "protos/cic_types.pb.h"
#include "protos/preamble.pb.h"

#include <google/protobuf/message_lite.h>

#include <cstddef>
#include <cstdint>

namespace camera_image_core::dataset_messages {

// Helpers of the dataset converters: parsing a payload into its message and reading the shared
// message types. Every size a message states is compared, in 64-bit arithmetic, with the values
// it really holds before any of them is read.

// Parses the payload into message; false when it does not parse or is larger than protobuf reads.
bool parsePayload(google::protobuf::MessageLite& message, const uint8_t* payload, size_t size);

// Whether rows x columns (without overflow) equals count.
bool holdsRowsTimesColumns(uint64_t rows, uint64_t columns, uint64_t count);

DatasetPreamble convertPreamble(const cic_protobuf::Preamble& preamble);

// Whether the table holds exactly rows x columns values. Rows without columns are refused too: they
// hold no values, so their count is bounded by nothing in the payload.
bool hasConsistentShape(const cic_protobuf::Array2dOfReal& table);

// One vector of columns values per row, from the row-major values; the shape must have been
// checked with hasConsistentShape.
std::vector<std::vector<double>> tableRows(const cic_protobuf::Array2dOfReal& table);

} // namespace camera_image_core::dataset_messages
