// Properties of the twelve output image types: source depth limits, 16-bit counterparts, output
// and row sizes (64-bit), and the image widths whose rows occupy whole bytes of their own.
#pragma once

#include <cstdint>

namespace dru {

inline constexpr uint32_t kImageTypeCount = 12;
inline constexpr uint32_t kProfileHvs0 = 0x48565330; // "HVS0"
inline constexpr uint64_t kMaxOutputBits = uint64_t{1} << 32;

struct ImageTypeInfo {
    uint8_t maxSourceBits;
    uint32_t counterpart16;
    uint32_t rowWidthMultiple; // image widths that keep rows byte-disjoint are multiples of this
    bool bottomUp;             // rows stored from the last buffer row upwards
};

const ImageTypeInfo& imageTypeInfo(uint32_t type); // type < kImageTypeCount

// Bytes of a whole image of width x height samples; saturates at UINT64_MAX, 0 for a bad type.
uint64_t outputSize(uint32_t type, uint64_t width, uint64_t height);

// Bytes of one image row of `width` samples, for widths that are a multiple of rowWidthMultiple.
uint64_t rowBytes(uint32_t type, uint64_t width);

// Byte offset of image row r in an image of `height` rows.
uint64_t rowOffset(uint32_t type, uint64_t width, uint64_t height, uint64_t r);

} // namespace dru
