// The row decoder vectorised with AVX2 (x86-64 only), selected at run time by DecoderPath. It
// decodes the clean coded groups itself and gives every other group (raw, explicit widths, lists
// wider than 16 bits, damaged records) to the portable group decoder, so its output is the
// portable decoder's, byte for byte. Call these functions only when cpuRunsAvx2Decoder() is true.
#pragma once

#include <cstdint>

#include "RowDecoder.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define DRU_HAS_AVX2_PATH 1
#else
#define DRU_HAS_AVX2_PATH 0
#endif

#if DRU_HAS_AVX2_PATH

namespace dru {

// The CPU has every instruction set extension the AVX2 decoder is compiled for.
bool cpuRunsAvx2Decoder();

// Same contract as decodePlaneRowPair; neither row may be missing.
template <bool kWideLanes>
bool decodePlaneRowPairAvx2(const PlaneRowInput& a, uint16_t* samplesA, const PlaneRowInput& b, uint16_t* samplesB);

// Decodes two plane rows that are not missing and writes the image row they make in a type of one
// little-endian 16-bit word per sample: first[i], second[i] for every pair i of the width, each
// ANDed with `wordMask`. Writes exactly 4 * width bytes at `dst` (any alignment). Returns true when
// a row is damaged, as decodePlaneRowPair does.
template <bool kWideLanes>
bool decodeRowTo16BitAvx2(const PlaneRowInput& first, const PlaneRowInput& second, uint16_t wordMask, uint8_t* dst);

extern template bool decodePlaneRowPairAvx2<false>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
extern template bool decodePlaneRowPairAvx2<true>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
extern template bool decodeRowTo16BitAvx2<false>(const PlaneRowInput&, const PlaneRowInput&, uint16_t, uint8_t*);
extern template bool decodeRowTo16BitAvx2<true>(const PlaneRowInput&, const PlaneRowInput&, uint16_t, uint8_t*);

} // namespace dru

#endif
