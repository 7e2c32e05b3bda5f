/*
 * Exposes each dataset container compiled into the library as a read-only byte span, by viewing
 * the embedded character array and its recorded length as unsigned bytes.
 */
#include "datasets/cicEmbeddedDatasets.h"

#include "cicEmbeddedDatasetFiles.h"

namespace camera_image_core {

namespace {

// Only the pointer type changes: the span refers to the embedded array itself, and nothing is
// copied.
std::span<const uint8_t> bytesOf(const char* data, size_t length)
{
    return {reinterpret_cast<const uint8_t*>(data), length};
}

} // namespace

std::span<const uint8_t> embeddedSarnDataset0()
{
    return bytesOf(embedded_data::kSarnDataset0, embedded_data::kSarnDataset0Length);
}

std::span<const uint8_t> embeddedSarnDataset1()
{
    return bytesOf(embedded_data::kSarnDataset1, embedded_data::kSarnDataset1Length);
}

std::span<const uint8_t> embeddedNoise4dLutDataset()
{
    return bytesOf(embedded_data::kNoise4dLutDataset, embedded_data::kNoise4dLutDatasetLength);
}

std::span<const uint8_t> embeddedFilterbanksDataset()
{
    return bytesOf(embedded_data::kFilterbanksDataset, embedded_data::kFilterbanksDatasetLength);
}

} // namespace camera_image_core
