/*
 * Codes plane rows in groups of 16 samples. Each sample becomes its difference from the previous
 * one, zigzag-mapped to an unsigned value. A group is then written raw, in table or explicit mode,
 * or in the fixed widest form. planCodedGroup splits the 16 values into two lists of 8 with one
 * width each, and BitWriter packs them MSB-first, padding each group's record to a whole byte.
 * chunkHeader builds the 8-byte header that precedes a row's payload and closes it with
 * chunkCheckByte.
 */
#include "DruEncoder.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace TestSupport {
namespace {

// Paired by index with kParityBits for six parity bits; the last mask covers the whole word for
// the overall parity bit.
constexpr uint64_t kCheckMasks[7] = {
    0xFFFFFFFE00000040, 0xFFFF0001FFFC0020, 0xFF00FF01FE03F810, 0xF0F0F0F1E1E3C708,
    0xCCCCCCCD999B3684, 0xAAAAAAAB5556AD82, 0xFFFFFFFFFFFFFFFF,
};
constexpr uint8_t kParityBits[6] = {0x40, 0x20, 0x10, 0x08, 0x04, 0x02};

// list1 holds 8 values at w1 bits and list2 holds 8 at w2 bits; bit 15 - j of mask is set when
// value j went to list1.
struct CodedGroup {
    unsigned w1;
    unsigned w2;
    uint16_t mask;
    std::array<uint32_t, 8> list1;
    std::array<uint32_t, 8> list2;
};

CodedGroup planCodedGroup(const std::array<uint32_t, 16>& z, bool allowMask)
{
    CodedGroup group{};
    std::array<unsigned, 16> widths{};
    for (int j = 0; j < 16; ++j)
        widths[j] = bitWidth(z[j]);
    const unsigned widest = *std::max_element(widths.begin(), widths.end());

    std::array<int, 16> order{};
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return widths[a] > widths[b]; });
    // Width of the ninth widest value, the widest of the narrower half; the stable sort keeps ties
    // in sample order.
    const unsigned narrow = widths[order[8]];
    if (!allowMask || narrow == widest) {
        group = {widest, widest, 0xFF00, {}, {}};
        for (int j = 0; j < 8; ++j) {
            group.list1[j] = z[j];
            group.list2[j] = z[8 + j];
        }
        return group;
    }
    group.w1 = widest;
    group.w2 = narrow;
    // For example, with sample 12 of width 9 and all others of width 3, list1 gets samples 0 to 6
    // and 12, giving mask 0xFE08, w1 9 and w2 3.
    for (int k = 0; k < 8; ++k)
        group.mask |= uint16_t(1u << (15 - order[k]));
    int i1 = 0;
    int i2 = 0;
    for (int j = 0; j < 16; ++j) {
        if ((group.mask >> (15 - j)) & 1)
            group.list1[i1++] = z[j];
        else
            group.list2[i2++] = z[j];
    }
    return group;
}

void writeLists(std::vector<uint8_t>& out, const CodedGroup& group)
{
    BitWriter writer(out);
    for (uint32_t v : group.list1)
        writer.put(v, group.w1);
    for (uint32_t v : group.list2)
        writer.put(v, group.w2);
}

} // namespace

void BitWriter::put(uint32_t value, unsigned width)
{
    // Shifts the value in one bit at a time, highest first, and emits a byte each time 8 bits
    // collect; a width of 0 writes nothing.
    for (unsigned i = width; i-- > 0;) {
        m_acc = (m_acc << 1) | ((value >> i) & 1);
        if (++m_fill == 8) {
            m_out.push_back(static_cast<uint8_t>(m_acc));
            m_acc = 0;
            m_fill = 0;
        }
    }
}

void BitWriter::flush()
{
    if (m_fill != 0)
        m_out.push_back(static_cast<uint8_t>(m_acc << (8 - m_fill)));
    m_acc = 0;
    m_fill = 0;
}

uint32_t zigzagEncode(uint16_t difference)
{
    // Read as signed 16-bit, so 0, -1, 1, -2 map to 0, 1, 2, 3; for example 0xFFFF gives 1 and 3
    // gives 6, never more than 16 bits.
    const int32_t d = static_cast<int16_t>(difference);
    return static_cast<uint16_t>((d << 1) ^ (d >> 31));
}

unsigned bitWidth(uint32_t value)
{
    return static_cast<unsigned>(std::bit_width(value));
}

std::vector<uint8_t> encodePlaneRow(const uint16_t* samples, uint32_t width, uint8_t bits, const EncodeOptions& options)
{
    std::vector<uint8_t> out;
    // Restarts at 0 for each row; each later group predicts from the last value the previous group
    // coded.
    uint16_t predictor = 0;
    for (uint32_t start = 0; start < width; start += 16) {
        std::array<uint16_t, 16> s{};
        for (uint32_t j = 0; j < 16; ++j)
            s[j] = samples[std::min(start + j, width - 1)];

        std::array<uint32_t, 16> z{};
        uint16_t previous = predictor;
        for (int j = 0; j < 16; ++j) {
            z[j] = zigzagEncode(static_cast<uint16_t>(s[j] - previous));
            previous = s[j];
        }
        const CodedGroup coded = planCodedGroup(z, options.allowMask);
        const unsigned maskBytes = coded.w1 != coded.w2 ? 2 : 0;
        // Counts the mode byte, an optional 2-byte mask and 8 values at each width (w1 plus w2
        // bytes). For 12 bits raw takes 25 bytes, so with a mask Auto picks table when w1 + w2 is
        // at most 22.
        const unsigned tableSize = 1 + maskBytes + coded.w1 + coded.w2;
        const unsigned rawSize = 1 + 2u * bits;

        GroupCoding coding = options.coding;
        if (coding == GroupCoding::Widest) {
            // Samples 0 to 7 in the 17-bit list, 8 to 15 in the 16-bit one; a difference's zigzag
            // value has at most 16 bits, so it fits either list.
            out.insert(out.end(), {255, 17, 16, 0xFF, 0x00});
            // Always 5 header bytes and 33 bytes of values (264 bits), 38 bytes per group whatever
            // the samples.
            BitWriter writer(out);
            for (int j = 0; j < 16; ++j)
                writer.put(z[j], j < 8 ? 17 : 16);
            predictor = s[15];
            // continue ends the writer's scope, so its destructor flushes this group before the
            // next starts.
            continue;
        }
        if (coding == GroupCoding::Auto)
            coding = rawSize < tableSize ? GroupCoding::Raw : GroupCoding::Table;
        if (coding == GroupCoding::Raw) {
            out.push_back(0);
            BitWriter writer(out);
            // Raw mode codes the samples themselves, not their zigzag differences.
            for (uint16_t v : s)
                writer.put(v, bits);
        } else {
            if (coding == GroupCoding::Table) {
                // The mode number comes from both widths; for example w1 5 and w2 3 give 1 + 15 +
                // 3 = 19. w2 never exceeds w1.
                out.push_back(static_cast<uint8_t>(1 + coded.w1 * (coded.w1 + 1) / 2 + coded.w2));
            } else {
                out.push_back(255);
                out.push_back(static_cast<uint8_t>(coded.w1));
                out.push_back(static_cast<uint8_t>(coded.w2));
            }
            if (maskBytes) {
                out.push_back(static_cast<uint8_t>(coded.mask >> 8));
                out.push_back(static_cast<uint8_t>(coded.mask));
            }
            writeLists(out, coded);
        }
        predictor = s[15];
    }
    return out;
}

uint8_t chunkCheckByte(uint64_t header)
{
    uint64_t word = (header & ~uint64_t{0xFF}) | 0x80;
    for (int i = 0; i < 6; ++i)
        if (std::popcount(word & kCheckMasks[i]) % 2)
            word ^= kParityBits[i];
    // Sets bit 0 when needed so the finished word has an even number of set bits.
    if (std::popcount(word & kCheckMasks[6]) % 2)
        word ^= 0x01;
    return static_cast<uint8_t>(word);
}

std::array<uint8_t, 8> chunkHeader(uint16_t sequence, uint32_t payloadLength)
{
    // Bytes 0 and 1 hold the constant, bytes 2 and 3 the sequence, bytes 4 to 6 the low 24 bits of
    // the length and byte 7 the check byte, all big-endian.
    const uint64_t word =
        (uint64_t{0x524F} << 48) | (uint64_t{sequence} << 32) | (uint64_t{payloadLength & 0xFFFFFF} << 8);
    const uint64_t full = word | chunkCheckByte(word);
    std::array<uint8_t, 8> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(full >> (56 - 8 * i));
    return bytes;
}

} // namespace TestSupport
