/*
 * Packs one image row from two plane rows of 16-bit samples into the byte layout of an output
 * type, taking first[i] then second[i] as consecutive samples and masking each to the type's
 * depth. selectRowPacking picks the packer for a type together with a flag and a word mask. The
 * bit-packed packers write only whole groups of 2 or 4 pairs, so pairs after the last whole group
 * are not written; pack10In32 alone writes a partial tail word. Interface.cpp reports an image
 * width of twice the plane width, which ties rowWidthMultiple in ImageTypes to a whole number of
 * groups.
 */
#include "RowPackers.h"

#include <cstring>

namespace dru {
namespace {

// memcpy lets p have any alignment, which the packers need because groups of 5, 6 or 13 bytes
// leave dst unaligned.
inline void storeLe32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
} // little-endian host
inline void storeLe16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}
inline void storeLe64(uint8_t* p, uint64_t v)
{
    std::memcpy(p, &v, 8);
}
inline void storeBe32(uint8_t* p, uint32_t v)
{
    // Swapping before the host-order store makes the most significant byte come first in memory.
    storeLe32(p, __builtin_bswap32(v));
}

// One 16-bit little-endian word per sample.
template <uint16_t kMask>
void pack16(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    for (uint32_t i = 0; i < pairs; ++i) {
        // first goes in the low half, so it lands at the lower address. For example, 0x1234 and
        // 0xABCD with mask 0xFFFF give the bytes 34 12 CD AB.
        const uint32_t word = uint32_t(first[i] & kMask) | (uint32_t(second[i] & kMask) << 16);
        storeLe32(dst + 4 * uint64_t{i}, word);
    }
}

// One byte per sample, its low 8 bits.
void pack8(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    for (uint32_t i = 0; i < pairs; ++i) {
        // The cast keeps only the low 8 bits of each sample.
        dst[2 * uint64_t{i}] = static_cast<uint8_t>(first[i]);
        dst[2 * uint64_t{i} + 1] = static_cast<uint8_t>(second[i]);
    }
}

// 12 bits per sample, LSB-first, little-endian: two pairs fill 6 bytes.
void pack12LsbLe(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    for (uint32_t i = 0; i + 2 <= pairs; i += 2, dst += 6) {
        // Four 12-bit samples fill bits 0 to 47, the earliest sample lowest. For example, first
        // 0x123 and second 0x456 start the row with the bytes 23 61 45.
        const uint64_t bits = uint64_t(first[i] & 0xFFF) | (uint64_t(second[i] & 0xFFF) << 12) |
                              (uint64_t(first[i + 1] & 0xFFF) << 24) | (uint64_t(second[i + 1] & 0xFFF) << 36);
        // Storing 4 and then 2 bytes writes exactly the group's 6 bytes and nothing past it.
        storeLe32(dst, static_cast<uint32_t>(bits));
        storeLe16(dst + 4, static_cast<uint16_t>(bits >> 32));
    }
}

// 12 bits per sample, LSB-first in 32-bit words stored big-endian: four pairs fill 3 words.
void pack12LsbBe(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    for (uint32_t i = 0; i + 4 <= pairs; i += 4, dst += 12) {
        const uint64_t lo = uint64_t(first[i] & 0xFFF) | (uint64_t(second[i] & 0xFFF) << 12) |
                            (uint64_t(first[i + 1] & 0xFFF) << 24) | (uint64_t(second[i + 1] & 0xFFF) << 36);
        const uint64_t hi = uint64_t(first[i + 2] & 0xFFF) | (uint64_t(second[i + 2] & 0xFFF) << 12) |
                            (uint64_t(first[i + 3] & 0xFFF) << 24) | (uint64_t(second[i + 3] & 0xFFF) << 36);
        storeBe32(dst, static_cast<uint32_t>(lo));
        // The middle word takes bits 32 to 47 of lo and bits 0 to 15 of hi; the last word takes
        // bits 16 to 47 of hi.
        storeBe32(dst + 4, static_cast<uint32_t>((lo >> 32) | (hi << 16)));
        storeBe32(dst + 8, static_cast<uint32_t>(hi >> 16));
    }
}

// 12 bits per sample, MSB-first in 32-bit words stored little-endian: four pairs fill 3 words.
void pack12MsbWords(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    for (uint32_t i = 0; i + 4 <= pairs; i += 4, dst += 12) {
        const uint32_t s0 = first[i] & 0xFFF, s1 = second[i] & 0xFFF, s2 = first[i + 1] & 0xFFF,
                       s3 = second[i + 1] & 0xFFF, s4 = first[i + 2] & 0xFFF, s5 = second[i + 2] & 0xFFF,
                       s6 = first[i + 3] & 0xFFF, s7 = second[i + 3] & 0xFFF;
        // The first sample takes the top 12 bits of a word. s2 is split, its high 8 bits ending
        // word 0 and its low 4 bits starting word 1; s5 is split 4 and 8 the same way. Bits
        // shifted past 32 are dropped by the uint32_t arithmetic.
        storeLe32(dst, (s0 << 20) | (s1 << 8) | (s2 >> 4));
        storeLe32(dst + 4, (s2 << 28) | (s3 << 16) | (s4 << 4) | (s5 >> 8));
        storeLe32(dst + 8, (s5 << 24) | (s6 << 12) | s7);
    }
}

// 13 bits per sample, LSB-first bytes: four pairs fill 13 bytes.
void pack13Lsb(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    for (uint32_t i = 0; i + 4 <= pairs; i += 4, dst += 13) {
        const uint64_t lo = uint64_t(first[i] & 0x1FFF) | (uint64_t(second[i] & 0x1FFF) << 13) |
                            (uint64_t(first[i + 1] & 0x1FFF) << 26) | (uint64_t(second[i + 1] & 0x1FFF) << 39);
        const uint64_t hi = uint64_t(first[i + 2] & 0x1FFF) | (uint64_t(second[i + 2] & 0x1FFF) << 13) |
                            (uint64_t(first[i + 3] & 0x1FFF) << 26) | (uint64_t(second[i + 3] & 0x1FFF) << 39);
        // lo and hi hold 52 bits each, 104 bits in all. hi << 52 puts the low 12 bits of hi at the
        // top of the first 8 bytes.
        storeLe64(dst, lo | (hi << 52));
        const uint64_t rest = hi >> 12; // 40 bits
        storeLe32(dst + 8, static_cast<uint32_t>(rest));
        dst[12] = static_cast<uint8_t>(rest >> 32);
    }
}

// Three 10-bit samples per little-endian word at bits 2, 12 and 22; the last word of a row is
// padded with zeros.
void pack10In32(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    uint32_t i = 0;
    // Three pairs make six samples, which fill two words or 8 bytes. Bits 0 and 1 of every word
    // stay zero.
    for (; i + 3 <= pairs; i += 3, dst += 8) {
        storeLe32(dst, (uint32_t(first[i] & 0x3FF) << 2) | (uint32_t(second[i] & 0x3FF) << 12) |
                           (uint32_t(first[i + 1] & 0x3FF) << 22));
        storeLe32(dst + 4, (uint32_t(second[i + 1] & 0x3FF) << 2) | (uint32_t(first[i + 2] & 0x3FF) << 12) |
                               (uint32_t(second[i + 2] & 0x3FF) << 22));
    }
    // This tail matches exactOutputSize for type 7. For example, 5 pairs (image width 10) give one
    // full iteration plus 2 words, 16 bytes, and ((10 + 2) / 3 * 12) / 3 is also 16.
    const uint32_t left = pairs - i; // 0, 1 or 2 pairs: 0, 1 or 2 words
    if (left == 1) {
        storeLe32(dst, (uint32_t(first[i] & 0x3FF) << 2) | (uint32_t(second[i] & 0x3FF) << 12));
    } else if (left == 2) {
        storeLe32(dst, (uint32_t(first[i] & 0x3FF) << 2) | (uint32_t(second[i] & 0x3FF) << 12) |
                           (uint32_t(first[i + 1] & 0x3FF) << 22));
        storeLe32(dst + 4, uint32_t(second[i + 1] & 0x3FF) << 2);
    }
}

// 10 bits per sample, MSB-first bytes: two pairs fill 5 bytes.
void pack10Msb(const uint16_t* first, const uint16_t* second, uint32_t pairs, uint8_t* dst)
{
    for (uint32_t i = 0; i + 2 <= pairs; i += 2, dst += 5) {
        // The 40 bits hold first[i] highest; the top byte goes to dst[0] and the rest follow
        // big-endian, so the bytes read MSB-first.
        const uint64_t bits = (uint64_t(first[i] & 0x3FF) << 30) | (uint64_t(second[i] & 0x3FF) << 20) |
                              (uint64_t(first[i + 1] & 0x3FF) << 10) | uint64_t(second[i + 1] & 0x3FF);
        dst[0] = static_cast<uint8_t>(bits >> 32);
        storeBe32(dst + 1, static_cast<uint32_t>(bits));
    }
}

} // namespace

// Type 11 and any value not listed take the default, so the caller has to pass a valid type. The
// last field is the mask pack16 applies, and 0 for types not stored as one word per sample.
RowPacking selectRowPacking(uint32_t type, bool hvs0Profile)
{
    switch (type) {
    case 0:
        // Type 0 sets the flag only outside the HVS0 profile, while type 5 sets it only inside the
        // profile.
        return {pack12MsbWords, !hvs0Profile, 0};
    case 1:
        return {pack12LsbLe, false, 0};
    case 2:
        return {pack13Lsb, false, 0};
    case 3:
        return {pack16<0xFFFF>, false, 0xFFFF};
    case 4:
        return {pack16<0x7FFF>, false, 0x7FFF};
    case 5:
        return {pack16<0x7FFF>, hvs0Profile, 0x7FFF};
    case 6:
        return {pack12LsbBe, false, 0};
    case 7:
        return {pack10In32, false, 0};
    case 8:
        return {pack8, false, 0};
    case 9:
        return {pack16<0x0FFF>, false, 0x0FFF};
    case 10:
        return {pack10Msb, false, 0};
    default:
        return {pack16<0x3FFF>, false, 0x3FFF};
    }
}

} // namespace dru
