// Decodes the coded bytes of one plane row (groups of 16 samples, zigzag differences against a
// running predictor) into 16-bit samples.
#pragma once

#include <cstdint>

#include "DecodeContext.h"

namespace dru {

inline constexpr uint32_t kGroupSamples = 16;

inline uint64_t groupCount(uint32_t width)
{
    return (uint64_t{width} + kGroupSamples - 1) / kGroupSamples;
}

struct PlaneRowInput {
    const uint8_t* frame;
    uint64_t frameSize;
    RowSpan span;
    uint32_t width;
    uint8_t bits;
};

// Decodes the rows of the two planes that make one image row (both of `a.width` samples), each
// into groupCount(width) * 16 samples (those past the width are scratch). Returns true when a
// row is damaged: an invalid mode, a list wider than 17 bits, a selection mask without exactly
// eight set bits, bytes read past the frame (they read as 0) or an end that misses the chunk end.
// A missing row decodes to zeros and is not damaged. kWideLanes keeps list values up to 32 bits
// before the zigzag step (16-bit output); otherwise values are cut to 16 bits first.
template <bool kWideLanes>
bool decodePlaneRowPair(const PlaneRowInput& a, uint16_t* samplesA, const PlaneRowInput& b, uint16_t* samplesB);

extern template bool decodePlaneRowPair<false>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
extern template bool decodePlaneRowPair<true>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);

} // namespace dru
