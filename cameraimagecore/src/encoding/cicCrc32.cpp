/*
 * Computes the library's CRC-32 over memory and over streams, and stores or checks it inside
 * records that protect themselves. Memory is consumed eight bytes a step through slice tables
 * derived at compile time from crc32Table, then byte by byte for the tail; streams are read one
 * byte at a time. The record forms first confirm with recordHolds that the covered range and the
 * CRC word fit the size, and the stream forms restore the positions the stream had on entry.
 */
#include "encoding/cicCrc32.h"

#include "encoding/cicByteCodecs.h"

#include <istream>
#include <ostream>

namespace camera_image_core {

namespace {

constexpr uint32_t kCrcInitial = 0xFFFFFFFFu;
constexpr uint64_t kWordBytes = 4;

uint32_t crcStep(uint32_t crc, uint8_t byte) noexcept
{
    // One table step: the low byte of the running CRC, xored with the input byte, picks the entry,
    // and the other 24 bits shift down.
    return (crc >> 8) ^ crc32Table[(crc ^ byte) & 0xFF];
}

// Eight bytes a step: table k gives the CRC of a byte followed by k zero bytes, so the eight
// lookups of a step are independent of each other (the datasets that the cores check at each
// construction run to megabytes).
constexpr size_t kSliceBytes = 8;
using SliceTables = std::array<std::array<uint32_t, 256>, kSliceBytes>;

constexpr SliceTables makeSliceTables() noexcept
{
    SliceTables tables{};
    tables[0] = crc32Table;
    for (size_t slice = 1; slice < kSliceBytes; ++slice) {
        for (size_t i = 0; i < 256; ++i) {
            const uint32_t previous = tables[slice - 1][i];
            // Advancing an entry by one zero byte is a plain step with input 0, so table k is
            // table k - 1 pushed through one more zero byte.
            tables[slice][i] = (previous >> 8) ^ crc32Table[previous & 0xFF];
        }
    }
    return tables;
}

constexpr SliceTables kSliceTables = makeSliceTables();

// The little-endian 32-bit word at data.
uint32_t wordAt(const uint8_t* data) noexcept
{
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 |
           static_cast<uint32_t>(data[3]) << 24;
}

uint32_t crcSlice(uint32_t crc, const uint8_t* data) noexcept
{
    // The running CRC is folded into the first four bytes only; the first byte has seven more
    // behind it, so it uses table 7, and the eighth byte uses table 0.
    const uint32_t low = crc ^ wordAt(data);
    const uint32_t high = wordAt(data + 4);
    const SliceTables& t = kSliceTables;
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][high & 0xFF] ^
           t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

// Whether a record of size bytes holds both the covered range and the CRC word; the word
// indices are checked before they are scaled, so nothing can overflow.
bool recordHolds(uint64_t size, uint64_t fromWord, uint64_t atWord) noexcept
{
    // Example: size 10 holds 2 whole words, so fromWord may be 0 to 2 (2 covers bytes 8 and 9) and
    // atWord only 0 or 1, since word 2 would end at byte 12.
    return fromWord <= size / kWordBytes && atWord < size / kWordBytes;
}

} // namespace

uint32_t crc32(const uint8_t* data, size_t length) noexcept
{
    if (length == 0) {
        return 0;
    }
    uint32_t crc = kCrcInitial;
    size_t i = 0;
    // Testing the remaining count instead of i + 8 keeps the test from wrapping; a length of 13
    // runs one slice, then five single steps.
    for (; length - i >= kSliceBytes; i += kSliceBytes) {
        crc = crcSlice(crc, data + i);
    }
    for (; i < length; ++i) {
        crc = crcStep(crc, data[i]);
    }
    return crc ^ kCrcInitial;
}

uint32_t crc32Stream(std::istream& stream, uint64_t count)
{
    if (count == 0) {
        return 0;
    }
    uint32_t crc = kCrcInitial;
    for (uint64_t i = 0; i < count; ++i) {
        char byte = 0;
        // At the stream's end get fails and leaves the stream failed; the CRC of the bytes read so
        // far is returned.
        if (!stream.get(byte)) {
            break;
        }
        crc = crcStep(crc, static_cast<uint8_t>(byte));
    }
    return crc ^ kCrcInitial;
}

uint32_t storeCrc32(uint8_t* buffer, size_t size, size_t fromWord, size_t atWord) noexcept
{
    if (!recordHolds(size, fromWord, atWord)) {
        return 0;
    }
    const uint32_t crc = crc32(buffer + kWordBytes * fromWord, size - kWordBytes * fromWord);
    writeU32(buffer + kWordBytes * atWord, crc);
    return crc;
}

bool verifyCrc32(const uint8_t* buffer, size_t size, size_t fromWord, size_t atWord) noexcept
{
    if (!recordHolds(size, fromWord, atWord)) {
        return false;
    }
    uint32_t stored = 0;
    readU32(buffer + kWordBytes * atWord, &stored);
    return stored == crc32(buffer + kWordBytes * fromWord, size - kWordBytes * fromWord);
}

uint32_t storeCrc32Stream(std::iostream& stream, uint64_t size, uint64_t fromWord, uint64_t atWord)
{
    if (!recordHolds(size, fromWord, atWord)) {
        return 0;
    }
    const std::streampos readPosition = stream.tellg();
    const std::streampos writePosition = stream.tellp();
    stream.seekg(static_cast<std::streamoff>(kWordBytes * fromWord));
    const uint32_t crc = crc32Stream(stream, size - kWordBytes * fromWord);
    const bool complete = static_cast<bool>(stream);
    if (complete) {
        stream.seekp(static_cast<std::streamoff>(kWordBytes * atWord));
        putU32Le(stream, crc);
    }
    const bool written = static_cast<bool>(stream);
    // Seeks do nothing on a failed stream, so its state is cleared before the positions are
    // restored, and the failure is set again afterwards.
    stream.clear();
    stream.seekg(readPosition);
    stream.seekp(writePosition);
    if (!written) {
        stream.setstate(std::ios::failbit);
    }
    return crc;
}

bool verifyCrc32Stream(std::istream& stream, uint64_t size, uint64_t fromWord, uint64_t atWord)
{
    if (!recordHolds(size, fromWord, atWord)) {
        return false;
    }
    const std::streampos readPosition = stream.tellg();
    uint32_t stored = 0;
    // The stored word is read first; if that read fails, the stream is failed, the range read gets
    // nothing and the result is false.
    stream.seekg(static_cast<std::streamoff>(kWordBytes * atWord));
    getU32Le(stream, stored);
    stream.seekg(static_cast<std::streamoff>(kWordBytes * fromWord));
    const uint32_t crc = crc32Stream(stream, size - kWordBytes * fromWord);
    const bool complete = static_cast<bool>(stream);
    stream.clear();
    stream.seekg(readPosition);
    if (!complete) {
        stream.setstate(std::ios::failbit);
    }
    return complete && stored == crc;
}

} // namespace camera_image_core
