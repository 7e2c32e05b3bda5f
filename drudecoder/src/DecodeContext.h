// The parsed form of a DRU frame: four planes with the location of every plane row's coded bytes.
// Built once by the frame parser and only read afterwards (by the CPU decoder and, later, by the
// GPU path and the container front end).
#pragma once

#include "RowTable.h"

#include <cstdint>
#include <vector>

namespace dru {

struct DruPlane {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bits = 0;
    RowTable rows;
};

inline constexpr uint32_t kPlaneCount = 4;
inline constexpr uint64_t kStreamHeaderSize = 13;
inline constexpr uint64_t kComponentRecordSize = 10;
inline constexpr uint64_t kFirstChunkOffset = kStreamHeaderSize + kPlaneCount * kComponentRecordSize; // 53
inline constexpr uint64_t kChunkHeaderSize = 8;

// Image rows [first, first + count) of one part.
struct PartRows {
    uint64_t first;
    uint64_t count;
};

// Every part gets floor(H/P) rows, the first H mod P parts one more.
inline PartRows partRows(uint64_t imageHeight, uint32_t parts, uint32_t part)
{
    const uint64_t base = imageHeight / parts;
    const uint64_t extra = imageHeight % parts;
    return {part * base + (part < extra ? part : extra), base + (part < extra ? 1 : 0)};
}

} // namespace dru

struct holva_dru_decode_ctx {
    std::vector<dru::DruPlane> planes;
    uint32_t profile = 0;
    uint8_t layout = 0;
    uint32_t outputType = 0;
    const uint8_t* stream = nullptr;
    uint64_t streamSize = 0;
    uint32_t parts = 0;
};

namespace dru {

// Four planes with non-zero geometry, row tables present and of equal length, a known layout,
// output type and a part count.
bool isConsistent(const holva_dru_decode_ctx& ctx);

} // namespace dru
