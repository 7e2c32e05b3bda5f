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
    return (crc >> 8) ^ crc32Table[(crc ^ byte) & 0xFF];
}

// Whether a record of size bytes holds both the covered range and the CRC word; the word
// indices are checked before they are scaled, so nothing can overflow.
bool recordHolds(uint64_t size, uint64_t fromWord, uint64_t atWord) noexcept
{
    return fromWord <= size / kWordBytes && atWord < size / kWordBytes;
}

} // namespace

uint32_t crc32(const uint8_t* data, size_t length) noexcept
{
    if (length == 0) {
        return 0;
    }
    uint32_t crc = kCrcInitial;
    for (size_t i = 0; i < length; ++i) {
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
