#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace camera_image_core {

// The CRC-32 of the binary formats: IEEE 802.3 polynomial in reflected form, initial value
// 0xFFFFFFFF, final inversion (the CRC of zlib and PNG).
//
// A record protects itself with the CRC in one 32-bit word: seen as an array of words (word k
// at byte 4k), its CRC lives in word atWord and covers the bytes from 4 * fromWord to the
// record's end. The formats use (fromWord 4, atWord 3) and (fromWord 3, atWord 2).

constexpr std::array<uint32_t, 256> initCrc32Table() noexcept
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int round = 0; round < 8; ++round) {
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

// Built at compile time, so it is ready before any static initialiser runs. Its name is part of the
// library's interface.
inline constexpr std::array<uint32_t, 256> crc32Table = initCrc32Table(); // NOLINT(readability-identifier-naming)

// The CRC of length bytes; 0 for length 0.
uint32_t crc32(const uint8_t* data, size_t length) noexcept;
// The CRC of the next count bytes of the stream, or of the bytes up to its end when it ends
// earlier (the stream is then failed).
uint32_t crc32Stream(std::istream& stream, uint64_t count);

// Computes the CRC of bytes [4 * fromWord, size) and stores it little-endian in word atWord;
// returns it. When the covered range or the CRC word does not lie inside the buffer nothing is
// written and 0 is returned.
uint32_t storeCrc32(uint8_t* buffer, size_t size, size_t fromWord, size_t atWord) noexcept;
// True when word atWord holds the CRC of bytes [4 * fromWord, size); false as well when the
// covered range or the CRC word does not lie inside the buffer.
bool verifyCrc32(const uint8_t* buffer, size_t size, size_t fromWord, size_t atWord) noexcept;

// The stream forms of storeCrc32 and verifyCrc32 over the stream's first size bytes. Both
// restore the positions the stream had on entry. When the stream is shorter than the record,
// nothing is written, verification fails and the stream is left failed.
uint32_t storeCrc32Stream(std::iostream& stream, uint64_t size, uint64_t fromWord, uint64_t atWord);
bool verifyCrc32Stream(std::istream& stream, uint64_t size, uint64_t fromWord, uint64_t atWord);

} // namespace camera_image_core
