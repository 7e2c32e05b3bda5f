/*
 * Implements fixed-width integer and float field encoding for raw byte buffers and streams, built
 * on four byte-at-a-time templates. loadLe and loadBe assemble a value from sizeof(T) bytes, and
 * storeLe and storeBe split one back out. Each returns the pointer just past the field, so calls
 * chain along a record. The public functions are thin instantiations of these templates. Building
 * values with shifts gives the same result on any host byte order and needs no alignment.
 */
#include "encoding/cicByteCodecs.h"

#include <bit>
#include <cstddef>

namespace camera_image_core {

namespace {

template <typename T>
const uint8_t* loadLe(const uint8_t* p, T* out) noexcept
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        // Each byte is widened to T before shifting, so a 64-bit field never shifts an int.
        // Example: bytes 0x34 0x12 give 0x1234.
        value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    }
    *out = value;
    return p + sizeof(T);
}

template <typename T>
const uint8_t* loadBe(const uint8_t* p, T* out) noexcept
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        // The accumulated value moves up a byte before the next one joins, so the first byte ends
        // highest. Example: 0x12 0x34 give 0x1234.
        value = static_cast<T>((value << 8) | p[i]);
    }
    *out = value;
    return p + sizeof(T);
}

template <typename T>
uint8_t* storeLe(uint8_t* p, T value) noexcept
{
    for (size_t i = 0; i < sizeof(T); ++i) {
        // Byte i takes bits 8i to 8i+7, and the cast keeps only those eight.
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return p + sizeof(T);
}

template <typename T>
uint8_t* storeBe(uint8_t* p, T value) noexcept
{
    for (size_t i = 0; i < sizeof(T); ++i) {
        // Fills from the end, so the lowest byte lands last. Example: 0x1234 is written as 0x12
        // 0x34.
        p[sizeof(T) - 1 - i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return p + sizeof(T);
}

template <typename T>
std::ostream& putLe(std::ostream& stream, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i) {
        // One put per byte, lowest first. Stream failures are left for the caller to check on the
        // returned stream.
        stream.put(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
    }
    return stream;
}

template <typename T>
std::istream& getLe(std::istream& stream, T& value)
{
    value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        char byte = 0;
        // All sizeof(T) gets are attempted even after a failure, so the caller must test the
        // stream.
        stream.get(byte);
        value |= static_cast<T>(static_cast<T>(static_cast<uint8_t>(byte)) << (8 * i));
    }
    return stream;
}

} // namespace

const uint8_t* readU8(const uint8_t* p, uint8_t* out) noexcept
{
    return loadLe(p, out);
}
const uint8_t* readU16(const uint8_t* p, uint16_t* out) noexcept
{
    return loadLe(p, out);
}
const uint8_t* readU32(const uint8_t* p, uint32_t* out) noexcept
{
    return loadLe(p, out);
}
const uint8_t* readU64(const uint8_t* p, uint64_t* out) noexcept
{
    return loadLe(p, out);
}

const uint8_t* readF32(const uint8_t* p, float* out) noexcept
{
    uint32_t bits = 0;
    p = loadLe(p, &bits);
    *out = std::bit_cast<float>(bits);
    return p;
}

uint8_t* writeU8(uint8_t* p, uint8_t value) noexcept
{
    return storeLe(p, value);
}
uint8_t* writeU16(uint8_t* p, uint16_t value) noexcept
{
    return storeLe(p, value);
}
uint8_t* writeU32(uint8_t* p, uint32_t value) noexcept
{
    return storeLe(p, value);
}
uint8_t* writeU64(uint8_t* p, uint64_t value) noexcept
{
    return storeLe(p, value);
}
uint8_t* writeF32(uint8_t* p, float value) noexcept
{
    // Stores the float's exact bit pattern as a little-endian 32-bit field.
    return storeLe(p, std::bit_cast<uint32_t>(value));
}

const uint8_t* readBeU8(const uint8_t* p, uint8_t* out) noexcept
{
    return loadBe(p, out);
}
const uint8_t* readBeU16(const uint8_t* p, uint16_t* out) noexcept
{
    return loadBe(p, out);
}
const uint8_t* readBeU32(const uint8_t* p, uint32_t* out) noexcept
{
    return loadBe(p, out);
}
const uint8_t* readBeU64(const uint8_t* p, uint64_t* out) noexcept
{
    return loadBe(p, out);
}

const uint8_t* readBeF32(const uint8_t* p, float* out) noexcept
{
    uint32_t bits = 0;
    p = loadBe(p, &bits);
    *out = std::bit_cast<float>(bits);
    return p;
}

uint8_t* writeBeU8(uint8_t* p, uint8_t value) noexcept
{
    return storeBe(p, value);
}
uint8_t* writeBeU16(uint8_t* p, uint16_t value) noexcept
{
    return storeBe(p, value);
}
uint8_t* writeBeU32(uint8_t* p, uint32_t value) noexcept
{
    return storeBe(p, value);
}
uint8_t* writeBeU64(uint8_t* p, uint64_t value) noexcept
{
    return storeBe(p, value);
}
uint8_t* writeBeF32(uint8_t* p, float value) noexcept
{
    return storeBe(p, std::bit_cast<uint32_t>(value));
}

std::ostream& putU16Le(std::ostream& stream, uint16_t value)
{
    return putLe(stream, value);
}
std::ostream& putU32Le(std::ostream& stream, uint32_t value)
{
    return putLe(stream, value);
}
std::ostream& putU64Le(std::ostream& stream, uint64_t value)
{
    return putLe(stream, value);
}
std::istream& getU32Le(std::istream& stream, uint32_t& value)
{
    return getLe(stream, value);
}
std::istream& getU64Le(std::istream& stream, uint64_t& value)
{
    return getLe(stream, value);
}

} // namespace camera_image_core
