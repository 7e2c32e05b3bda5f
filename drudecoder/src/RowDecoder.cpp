#include "RowDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "GroupTables.h"

namespace dru {
namespace {

// Bytes a group may read when its lists are at most 17 bits wide: mode, two widths, mask and two
// lists (39 bytes), plus the slack of the 64-bit list loads.
constexpr uint64_t kGroupWindow = 64;
constexpr uint16_t kDefaultMask = 0xFF00;

inline uint64_t loadBe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// Eight values of W bits, most significant bit first, from W bytes (reads up to 8 bytes further).
template <unsigned W>
void unpackList(const uint8_t* src, uint32_t* dst) {
  if constexpr (W == 0) {
    for (int k = 0; k < 8; ++k) dst[k] = 0;
  } else if constexpr (W <= 8) {
    const uint64_t word = loadBe64(src);
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) dst[k] = static_cast<uint32_t>(word >> (64 - W * (k + 1))) & ((1u << W) - 1);
  } else {
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned bit = k * W;
      dst[k] = static_cast<uint32_t>(loadBe64(src + bit / 8) >> (64 - bit % 8 - W)) & ((1u << W) - 1);
    }
  }
}

using ListUnpacker = void (*)(const uint8_t*, uint32_t*);

template <size_t... W>
constexpr auto makeUnpackers(std::index_sequence<W...>) {
  return std::array<ListUnpacker, sizeof...(W)>{&unpackList<W>...};
}
constexpr auto kUnpackers = makeUnpackers(std::make_index_sequence<kMaxListWidth + 1>{});

template <bool kWideLanes>
inline uint16_t zigzag(uint32_t z) {
  if constexpr (!kWideLanes) z &= 0xFFFF;
  return static_cast<uint16_t>((z >> 1) ^ (0u - (z & 1)));
}

struct GroupDecoder {
  uint8_t bits;
  uint8_t highestMode;
  uint16_t predictor = 0;
  bool damaged = false;

  // Decodes the group record at `p` (kGroupWindow readable bytes) into 16 samples and returns
  // its length in bytes.
  template <bool kWideLanes>
  uint64_t decode(const uint8_t* p, uint16_t* out) {
    const unsigned mode = p[0];
    uint64_t size = 1;
    unsigned w1 = 0;
    unsigned w2 = 0;
    bool raw = false;
    if (mode == 0) {
      raw = true;
      w1 = w2 = bits;
    } else if (mode <= highestMode) {
      w1 = static_cast<unsigned>(kModeWidths[mode].first);
      w2 = static_cast<unsigned>(kModeWidths[mode].second);
    } else if (mode == kExplicitWidthMode) {
      w1 = p[1];
      w2 = p[2];
      size = 3;
    } else {
      damaged = true;  // invalid mode: a one-byte record whose samples repeat the predictor
    }
    uint16_t mask = kDefaultMask;
    if (w1 != w2) {
      mask = static_cast<uint16_t>((p[size] << 8) | p[size + 1]);
      size += 2;
    }
    // Lists past their eighth value read as 0, for masks that take more than eight from a list.
    uint32_t list1[kGroupSamples + 1] = {};
    uint32_t list2[kGroupSamples + 1] = {};
    if (w1 > kMaxListWidth || w2 > kMaxListWidth) {
      damaged = true;  // outside the coding: the declared bytes are skipped, the values are 0
    } else {
      kUnpackers[w1](p + size, list1);
      kUnpackers[w2](p + size + w1, list2);
    }
    size += w1 + w2;

    if (raw) {
      for (unsigned j = 0; j < 8; ++j) out[j] = static_cast<uint16_t>(list1[j]);
      for (unsigned j = 0; j < 8; ++j) out[8 + j] = static_cast<uint16_t>(list2[j]);
      predictor = out[15];
    } else if (mask == kDefaultMask) {
      uint16_t pred = predictor;
      for (unsigned j = 0; j < 8; ++j) out[j] = pred = static_cast<uint16_t>(pred + zigzag<kWideLanes>(list1[j]));
      for (unsigned j = 0; j < 8; ++j) out[8 + j] = pred = static_cast<uint16_t>(pred + zigzag<kWideLanes>(list2[j]));
      predictor = pred;
    } else {
      if (std::popcount(mask) != 8) damaged = true;
      uint16_t pred = predictor;
      unsigned i1 = 0;
      unsigned i2 = 0;
      for (unsigned j = 0; j < kGroupSamples; ++j) {
        const bool fromFirst = (mask >> (15 - j)) & 1;
        const uint32_t value = fromFirst ? list1[i1] : list2[i2];
        i1 += fromFirst;
        i2 += !fromFirst;
        out[j] = pred = static_cast<uint16_t>(pred + zigzag<kWideLanes>(value));
      }
      predictor = pred;
    }
    return size;
  }
};

}  // namespace

template <bool kWideLanes>
bool decodePlaneRow(const PlaneRowInput& input, uint16_t* samples) {
  const uint64_t groups = groupCount(input.width);
  if (input.span.missing()) {
    std::fill_n(samples, groups * kGroupSamples, uint16_t{0});
    return false;
  }
  GroupDecoder decoder{input.bits, kHighestMode[input.bits]};
  uint8_t window[kGroupWindow];
  uint64_t pos = input.span.start;
  for (uint64_t g = 0; g < groups; ++g) {
    const uint8_t* record;
    if (pos < input.frameSize && input.frameSize - pos >= kGroupWindow) {
      record = input.frame + pos;
    } else {
      // Near the frame end: read from a zero-padded copy so no byte past the frame is touched.
      std::memset(window, 0, sizeof window);
      if (pos < input.frameSize) std::memcpy(window, input.frame + pos, input.frameSize - pos);
      record = window;
    }
    pos += decoder.decode<kWideLanes>(record, samples + g * kGroupSamples);
  }
  return decoder.damaged || pos > input.frameSize || pos != input.span.end;
}

template bool decodePlaneRow<false>(const PlaneRowInput&, uint16_t*);
template bool decodePlaneRow<true>(const PlaneRowInput&, uint16_t*);

}  // namespace dru
