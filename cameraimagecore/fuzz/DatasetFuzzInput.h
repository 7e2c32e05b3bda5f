#pragma once

#include "datasets/cicDatasetHeader.h"
#include "encoding/cicCrc32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace camera_image_core::fuzz {

// The dataset container of a dataset fuzz input: a selector byte, then bytes. Selectors 0-3 wrap
// the bytes as the payload of a container of the Sarn, Noise 4D LUT, filter-bank or QUORCORE kind,
// so that every converter sees arbitrary messages; any other selector takes the bytes as a whole
// container. The input must not be empty.
inline std::vector<uint8_t> datasetOfFuzzInput(const uint8_t* data, size_t size)
{
    static constexpr uint16_t kKinds[4][2] = {{16, 16}, {16, 32}, {32, 16}, {64, 16}};
    const uint8_t selector = data[0];
    const uint8_t* bytes = data + 1;
    const size_t count = size - 1;
    if (selector >= 4) {
        return std::vector<uint8_t>(bytes, bytes + count);
    }
    DatasetHeader header;
    header.setMagic(DatasetHeader::kMagic);
    header.setVersion(DatasetHeader::kCurrentVersion);
    header.setPayloadSize(static_cast<uint32_t>(count));
    header.setCrc(crc32(bytes, count));
    header.setType(kKinds[selector][0]);
    header.setSubtype(kKinds[selector][1]);
    header.setFlags(DatasetHeader::kFlagCrcSet);
    std::vector<uint8_t> container = header.serialise();
    container.insert(container.end(), bytes, bytes + count);
    return container;
}

} // namespace camera_image_core::fuzz
