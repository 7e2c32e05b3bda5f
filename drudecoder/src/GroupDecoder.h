// The portable decoder of one group record (16 samples), shared by the portable row decoder and
// by the vectorised one, which hands it every group it does not decode itself.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "GroupTables.h"

namespace dru {

// Bytes a group may read when its lists are at most 17 bits wide: mode, two widths, mask and two
// lists (39 bytes), plus the slack of the 64-bit list loads.
inline constexpr uint64_t kGroupWindow = 64;
inline constexpr uint16_t kDefaultMask = 0xFF00;

inline uint64_t loadBe64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap64(v);
}

inline uint16_t loadBe16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The layout of a group record as its mode byte (and, for the explicit-width mode, the two bytes
// after it) declares it.
struct GroupShape {
    uint8_t w1; // widths the lists are unpacked with; 0 when the values read as 0
    uint8_t w2;
    uint8_t listOffset; // bytes before list 1: the mode, the explicit widths and the mask
    uint8_t flags;
    uint16_t size; // bytes of the whole record
};

inline constexpr uint8_t kRaw = 1;      // the values are the samples
inline constexpr uint8_t kMasked = 2;   // a selection mask sits just before list 1
inline constexpr uint8_t kDamaged = 4;  // not a valid record of the coding
inline constexpr uint8_t kExplicit = 8; // the widths follow the mode byte

constexpr GroupShape codedShape(unsigned w1, unsigned w2, unsigned widthBytes)
{
    const bool masked = w1 != w2;
    const unsigned listOffset = 1 + widthBytes + (masked ? 2 : 0);
    return {static_cast<uint8_t>(w1), static_cast<uint8_t>(w2), static_cast<uint8_t>(listOffset),
            masked ? kMasked : uint8_t{0}, static_cast<uint16_t>(listOffset + w1 + w2)};
}

// Shape of every mode byte for every bit depth up to 16: one table lookup per group replaces the
// tests on the mode.
inline constexpr auto kGroupShapes = [] {
    std::array<std::array<GroupShape, 256>, 17> tables{};
    for (unsigned bits = 0; bits <= 16; ++bits) {
        for (unsigned mode = 0; mode < 256; ++mode) {
            GroupShape& shape = tables[bits][mode];
            if (mode == 0) {
                shape = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits), 1, kRaw,
                         static_cast<uint16_t>(1 + 2 * bits)};
            } else if (mode <= kHighestMode[bits]) {
                shape = codedShape(static_cast<unsigned>(kModeWidths[mode].first),
                                   static_cast<unsigned>(kModeWidths[mode].second), 0);
            } else if (mode == kExplicitWidthMode) {
                shape = {0, 0, 3, kExplicit, 3};
            } else {
                shape = {0, 0, 1, kDamaged, 1}; // invalid mode: a one-byte record whose samples repeat the predictor
            }
        }
    }
    return tables;
}();

inline GroupShape explicitShape(unsigned w1, unsigned w2)
{
    GroupShape shape = codedShape(w1, w2, 2);
    if (w1 > kMaxListWidth || w2 > kMaxListWidth) {
        // Outside the coding: the declared bytes are skipped and the values read as 0.
        shape.w1 = shape.w2 = 0;
        shape.flags = kDamaged;
    }
    return shape;
}

// Eight values of w bits (w at most 17), most significant bit first, from w bytes. Three values
// span at most 3 * 17 + 7 bits, so each 64-bit load at a value's first byte serves three values
// and no branch depends on the width; up to 8 bytes past the list are read (inside the group
// window). The shift counts are taken modulo 64 so that width 0 shifts by 0 and masks to 0.
inline void unpackList(const uint8_t* src, unsigned w, uint32_t* dst)
{
    const uint64_t valueMask = (uint64_t{1} << w) - 1;
#pragma GCC unroll 3
    for (unsigned first = 0; first < 8; first += 3) {
        const unsigned bit = first * w;
        const uint64_t word = loadBe64(src + bit / 8);
        const unsigned end = 64 - bit % 8;
        dst[first] = static_cast<uint32_t>((word >> ((end - w) & 63)) & valueMask);
        dst[first + 1] = static_cast<uint32_t>((word >> ((end - 2 * w) & 63)) & valueMask);
        if (first + 2 < 8)
            dst[first + 2] = static_cast<uint32_t>((word >> ((end - 3 * w) & 63)) & valueMask);
    }
}

template <bool kWideLanes>
inline uint16_t zigzag(uint32_t z)
{
    if constexpr (!kWideLanes)
        z &= 0xFFFF;
    return static_cast<uint16_t>((z >> 1) ^ (0u - (z & 1)));
}

// Source lanes of the samples of a selection mask byte, when the differences of list 1 sit in
// lanes 0 to 15 and those of list 2 in lanes 16 to 31. The high byte starts both lists at their
// first value; the low byte starts list 1 after the `taken` values the high byte used and list 2
// after the other 8 - taken.
struct MaskLaneTable {
    uint8_t high[256][8];
    uint8_t low[9][256][8]; // by taken
    uint8_t count[256];     // set bits
};

inline constexpr MaskLaneTable kMaskLanes = [] {
    MaskLaneTable table{};
    auto fill = [](uint8_t* lanes, unsigned byte, unsigned set, unsigned clear) {
        for (unsigned k = 0; k < 8; ++k)
            lanes[k] = static_cast<uint8_t>((byte >> (7 - k)) & 1 ? set++ : 16 + clear++);
    };
    for (unsigned byte = 0; byte < 256; ++byte) {
        fill(table.high[byte], byte, 0, 0);
        for (unsigned taken = 0; taken <= 8; ++taken)
            fill(table.low[taken][byte], byte, taken, 8 - taken);
        for (unsigned k = 0; k < 8; ++k)
            table.count[byte] = static_cast<uint8_t>(table.count[byte] + ((byte >> k) & 1));
    }
    return table;
}();

template <bool kWideLanes>
struct GroupDecoder {
    const std::array<GroupShape, 256>& shapes;
    uint16_t predictor = 0;
    bool damaged = false;

    // Decodes the group record at `p` (kGroupWindow readable bytes) into 16 samples and returns
    // its length in bytes.
    uint64_t decode(const uint8_t* p, uint16_t* out)
    {
        GroupShape shape = shapes[p[0]];
        if (shape.flags & kExplicit) [[unlikely]]
            shape = explicitShape(p[1], p[2]);
        const bool masked = shape.flags & kMasked;
        const uint16_t maskBytes = loadBe16(p + (masked ? shape.listOffset - 2 : 0));
        const uint16_t mask = masked ? maskBytes : kDefaultMask;
        uint32_t list1[8];
        uint32_t list2[8];
        unpackList(p + shape.listOffset, shape.w1, list1);
        unpackList(p + shape.listOffset + shape.w1, shape.w2, list2);
        damaged |= (shape.flags & kDamaged) != 0;

        if (shape.flags & kRaw) {
            for (unsigned j = 0; j < 8; ++j)
                out[j] = static_cast<uint16_t>(list1[j]);
            for (unsigned j = 0; j < 8; ++j)
                out[8 + j] = static_cast<uint16_t>(list2[j]);
            predictor = out[15];
            return shape.size;
        }
        // Differences of list 1 in lanes 0 to 7 and of list 2 in lanes 16 to 23; the lanes after each
        // list read as 0, for masks that take more than eight values from one list.
        uint16_t differences[32] = {};
        for (unsigned k = 0; k < 8; ++k)
            differences[k] = zigzag<kWideLanes>(list1[k]);
        for (unsigned k = 0; k < 8; ++k)
            differences[16 + k] = zigzag<kWideLanes>(list2[k]);
        // Sample j takes the next value of list 1 when mask bit 15 - j is set, else of list 2.
        const unsigned taken = kMaskLanes.count[mask >> 8]; // values of list 1 used by samples 0 to 7
        const uint8_t* highLanes = kMaskLanes.high[mask >> 8];
        const uint8_t* lowLanes = kMaskLanes.low[taken][mask & 0xFF];
        damaged |= taken + kMaskLanes.count[mask & 0xFF] != 8;
        uint16_t pred = predictor;
#pragma GCC unroll 8
        for (unsigned j = 0; j < 8; ++j)
            out[j] = pred = static_cast<uint16_t>(pred + differences[highLanes[j]]);
#pragma GCC unroll 8
        for (unsigned j = 0; j < 8; ++j)
            out[8 + j] = pred = static_cast<uint16_t>(pred + differences[lowLanes[j]]);
        predictor = pred;
        return shape.size;
    }
};

// A zero-padded copy of the bytes of a record near the frame end.
struct RecordWindow {
    uint8_t bytes[kGroupWindow];
};

} // namespace dru
