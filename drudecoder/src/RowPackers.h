// Packers that write one decoded image row in an output type's layout. A packer takes the row's
// samples as two arrays in stream order (first[i], second[i] for pair i), masks every sample to
// the type's width and writes exactly the row's bytes.
#pragma once

#include <cstdint>

namespace dru {

using RowPacker = void (*)(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst);

struct RowPacking {
    RowPacker packer;
    bool oddPlaneFirst; // the stream order of a pair is (B, A)
    uint16_t wordMask;  // for types of one 16-bit word per sample, the bits a word keeps; else 0
};

// For an output type below 12. The pair count must keep rows byte-disjoint (see ImageTypeInfo).
RowPacking selectRowPacking(uint32_t type, bool hvs0Profile);

} // namespace dru
