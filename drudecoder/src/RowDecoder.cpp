#include "RowDecoder.h"

#include <algorithm>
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

// Eight values of W bits (W at most 17), most significant bit first, from W bytes. Each value
// comes from one 64-bit load at its first byte, so up to 8 bytes past the list are read (inside
// the group window).
template <unsigned W>
inline void unpackList(const uint8_t* src, uint32_t* dst) {
  if constexpr (W == 0) {
    for (unsigned k = 0; k < 8; ++k) dst[k] = 0;
  } else if constexpr (W <= 8) {
    const uint64_t word = loadBe64(src);
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k) dst[k] = static_cast<uint32_t>(word >> (64 - W * (k + 1))) & ((1u << W) - 1);
  } else {
#pragma GCC unroll 8
    for (unsigned k = 0; k < 8; ++k)
      dst[k] = static_cast<uint32_t>(loadBe64(src + k * W / 8) >> (64 - (k * W) % 8 - W)) & ((1u << W) - 1);
  }
}

// A jump on the width to the unpacking routine of that width.
template <unsigned... W>
inline void unpackListOfWidth(const uint8_t* src, unsigned width, uint32_t* dst, std::integer_sequence<unsigned, W...>) {
  ((width == W ? unpackList<W>(src, dst) : void()), ...);
}

inline void unpackList(const uint8_t* src, unsigned width, uint32_t* dst) {
  unpackListOfWidth(src, width, dst, std::make_integer_sequence<unsigned, kMaxListWidth + 1>{});
}

template <bool kWideLanes>
inline uint16_t zigzag(uint32_t z) {
  if constexpr (!kWideLanes) z &= 0xFFFF;
  return static_cast<uint16_t>((z >> 1) ^ (0u - (z & 1)));
}

// For each mask byte: the source lane of each of its 8 samples (byte k of the word for sample k)
// when lists 1 and 2 start at lanes 0 and 16, its set lanes, and its number of set bits.
struct MaskByteTable {
  uint64_t order[256];
  uint64_t setLanes[256];
  uint8_t count[256];
};

constexpr MaskByteTable kMaskBytes = [] {
  MaskByteTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned set = 0;
    unsigned clear = 0;
    for (unsigned k = 0; k < 8; ++k) {
      const bool first = (byte >> (7 - k)) & 1;
      table.order[byte] |= uint64_t(first ? set++ : 16 + clear++) << (8 * k);
      table.setLanes[byte] |= uint64_t(first) << (8 * k);
    }
    table.count[byte] = static_cast<uint8_t>(set);
  }
  return table;
}();

// Source lanes of the 16 samples of a group for a selection mask.
struct MaskOrder {
  uint64_t high;  // samples 0 to 7
  uint64_t low;   // samples 8 to 15
  unsigned firstCount;
};

inline MaskOrder maskOrder(uint16_t mask) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  const unsigned hi = mask >> 8;
  const unsigned lo = mask & 0xFF;
  const uint64_t taken = kMaskBytes.count[hi];  // values of list 1 used by samples 0 to 7
  const uint64_t setLanes = kMaskBytes.setLanes[lo];
  const uint64_t low = kMaskBytes.order[lo] + setLanes * taken + (setLanes ^ kOnes) * (8 - taken);
  return {kMaskBytes.order[hi], low, unsigned(taken) + kMaskBytes.count[lo]};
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
    uint32_t list1[8];
    uint32_t list2[8];
    if (w1 > kMaxListWidth || w2 > kMaxListWidth) {
      damaged = true;  // outside the coding: the declared bytes are skipped, the values are 0
      std::fill_n(list1, 8, 0u);
      std::fill_n(list2, 8, 0u);
    } else {
      unpackList(p + size, w1, list1);
      unpackList(p + size + w1, w2, list2);
    }
    size += w1 + w2;

    if (raw) {
      for (unsigned j = 0; j < 8; ++j) out[j] = static_cast<uint16_t>(list1[j]);
      for (unsigned j = 0; j < 8; ++j) out[8 + j] = static_cast<uint16_t>(list2[j]);
      predictor = out[15];
      return size;
    }
    // Differences of list 1 in lanes 0 to 7 and of list 2 in lanes 16 to 23; the lanes after each
    // list read as 0, for masks that take more than eight values from one list.
    uint16_t differences[32] = {};
    for (unsigned k = 0; k < 8; ++k) differences[k] = zigzag<kWideLanes>(list1[k]);
    for (unsigned k = 0; k < 8; ++k) differences[16 + k] = zigzag<kWideLanes>(list2[k]);
    // Sample j takes the next value of list 1 when mask bit 15 - j is set, else of list 2.
    const MaskOrder order = maskOrder(mask);
    if (order.firstCount != 8) damaged = true;
    uint16_t pred = predictor;
#pragma GCC unroll 8
    for (unsigned j = 0; j < 8; ++j) out[j] = pred = static_cast<uint16_t>(pred + differences[(order.high >> (8 * j)) & 0xFF]);
#pragma GCC unroll 8
    for (unsigned j = 0; j < 8; ++j) out[8 + j] = pred = static_cast<uint16_t>(pred + differences[(order.low >> (8 * j)) & 0xFF]);
    predictor = pred;
    return size;
  }
};

// One plane row's read position and decoder state.
class PlaneRowCursor {
 public:
  PlaneRowCursor(const PlaneRowInput& input, uint16_t* samples)
      : input_(input), samples_(samples), decoder_{input.bits, kHighestMode[input.bits]}, pos_(input.span.start) {}

  template <bool kWideLanes>
  void decodeGroup(uint64_t g) {
    const uint8_t* record;
    if (pos_ < input_.frameSize && input_.frameSize - pos_ >= kGroupWindow) {
      record = input_.frame + pos_;
    } else {
      // Near the frame end: read from a zero-padded copy so no byte past the frame is touched.
      std::memset(window_, 0, sizeof window_);
      if (pos_ < input_.frameSize) std::memcpy(window_, input_.frame + pos_, input_.frameSize - pos_);
      record = window_;
    }
    pos_ += decoder_.decode<kWideLanes>(record, samples_ + g * kGroupSamples);
  }

  bool damaged() const { return decoder_.damaged || pos_ > input_.frameSize || pos_ != input_.span.end; }

 private:
  const PlaneRowInput& input_;
  uint16_t* samples_;
  GroupDecoder decoder_;
  uint64_t pos_;
  uint8_t window_[kGroupWindow];
};

}  // namespace

template <bool kWideLanes>
bool decodePlaneRowPair(const PlaneRowInput& a, uint16_t* samplesA, const PlaneRowInput& b, uint16_t* samplesB) {
  const uint64_t groups = groupCount(a.width);
  if (a.span.missing() || b.span.missing()) {
    // A missing row decodes to zeros and is not damaged.
    bool damaged = false;
    for (auto [input, samples] : {std::pair{&a, samplesA}, std::pair{&b, samplesB}}) {
      if (input->span.missing()) {
        std::fill_n(samples, groups * kGroupSamples, uint16_t{0});
        continue;
      }
      PlaneRowCursor cursor(*input, samples);
      for (uint64_t g = 0; g < groups; ++g) cursor.decodeGroup<kWideLanes>(g);
      damaged |= cursor.damaged();
    }
    return damaged;
  }
  // The two rows are independent: decoding their groups in turn overlaps their dependency chains.
  PlaneRowCursor cursorA(a, samplesA);
  PlaneRowCursor cursorB(b, samplesB);
  for (uint64_t g = 0; g < groups; ++g) {
    cursorA.decodeGroup<kWideLanes>(g);
    cursorB.decodeGroup<kWideLanes>(g);
  }
  return cursorA.damaged() | cursorB.damaged();
}

template bool decodePlaneRowPair<false>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
template bool decodePlaneRowPair<true>(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);

}  // namespace dru
