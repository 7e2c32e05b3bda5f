/*
 * Computes MD5 digests as RFC 1321 defines them. update gathers bytes in a 64-byte buffer and runs
 * transform on each full block; final feeds the padding and the bit length through update as well,
 * so the last blocks take the same path, and then writes the four state words out as the digest.
 * The sine constants are computed once, on first use, from std::sin, so they cannot be constexpr.
 */
#include "encoding/cicMd5.h"

#include "encoding/cicByteCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace camera_image_core {

namespace {

// T[i] is the integer part of 2^32 * |sin(i + 1)| (i + 1 in radians).
std::array<uint32_t, 64> makeSineTable() noexcept
{
    std::array<uint32_t, 64> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
    return table;
}

const std::array<uint32_t, 64>& sineTable() noexcept
{
    static const std::array<uint32_t, 64> table = makeSineTable();
    return table;
}

// Left rotations of the four rounds, four per round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr uint32_t rotateLeft(uint32_t value, int count) noexcept
{
    // Every count in kShifts lies between 4 and 23, so neither shift reaches 32.
    return (value << count) | (value >> (32 - count));
}

} // namespace

void Md5::init() noexcept
{
    m_state = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    m_byteCount = 0;
    m_buffer.fill(0);
}

void Md5::transform(const uint8_t* block) noexcept
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        readU32(block + 4 * i, &x[i]);
    }
    const std::array<uint32_t, 64>& t = sineTable();
    uint32_t a = m_state[0];
    uint32_t b = m_state[1];
    uint32_t c = m_state[2];
    uint32_t d = m_state[3];
    for (int step = 0; step < 64; ++step) {
        const int round = step / 16;
        uint32_t f = 0;
        int word = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits the sixteen message words in its own order: step 16 reads word 1,
            // step 32 reads word 5 ((3 * 32 + 5) % 16) and step 48 reads word 0.
            word = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        const uint32_t rotated = rotateLeft(a + f + x[word] + t[static_cast<size_t>(step)], kShifts[round][step % 4]);
        // The registers rotate one place each step; only b takes the new value.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added onto the state from before the block rather than replacing it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::update(const uint8_t* data, size_t length) noexcept
{
    // The buffer fill comes from the count before this call, so the count must grow only through
    // update.
    size_t used = static_cast<size_t>(m_byteCount % 64);
    m_byteCount += length;
    while (length > 0) {
        const size_t take = std::min(length, m_buffer.size() - used);
        std::memcpy(m_buffer.data() + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == m_buffer.size()) {
            transform(m_buffer.data());
            used = 0;
        }
    }
}

Md5::Digest Md5::final() noexcept
{
    // Taken before padding, because the updates below advance m_byteCount as well.
    const uint64_t bitCount = m_byteCount * 8;
    // A one bit, zeros up to 56 bytes modulo 64, then the message length in bits.
    static const uint8_t kPadding[64] = {0x80};
    const size_t used = static_cast<size_t>(m_byteCount % 64);
    // Pads to 56 bytes modulo 64, leaving room for the length: with 60 bytes buffered, 60 padding
    // bytes make 120 and the length ends at 128; with 55 buffered, only the 0x80 byte is added.
    update(kPadding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    writeU64(length, bitCount);
    update(length, sizeof length);
    Digest digest{};
    for (size_t i = 0; i < m_state.size(); ++i) {
        writeU32(digest.data() + 4 * i, m_state[i]);
    }
    return digest;
}

Md5::Digest md5Digest(const uint8_t* data, size_t length) noexcept
{
    Md5 md5;
    md5.update(data, length);
    return md5.final();
}

std::string md5Hex(const uint8_t* data, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : md5Digest(data, length)) {
        // High nibble first, so each byte reads as two characters in order.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string md5Hex(const std::string& text)
{
    return md5Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace camera_image_core
