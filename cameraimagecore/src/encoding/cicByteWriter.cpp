/*
 * Implements ByteWriter, which appends little-endian fields into a caller-owned buffer of fixed
 * capacity. Each append asks reserve() for its bytes; reserve() advances the write position, or
 * throws CicSignal with the overflow message before anything is written. u32At patches four bytes
 * already written without moving the position. written() exposes the bytes so far as a ByteView
 * for reading back.
 */
#include "encoding/cicByteWriter.h"

#include "encoding/cicByteCodecs.h"
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"

#include <cstring>

namespace camera_image_core {

ByteWriter::ByteWriter(uint8_t* data, uint64_t capacity, const char* overflowMessage) noexcept
    : m_data(data)
    , m_capacity(capacity)
    , m_overflowMessage(overflowMessage)
{
}

ByteView ByteWriter::written() const noexcept
{
    // The view covers only what has been written, not the whole capacity, and its overruns report
    // the overflow message.
    return ByteView(m_data, m_position, ByteOrder::Little, m_overflowMessage);
}

uint8_t* ByteWriter::reserve(uint64_t length)
{
    // Compared as a difference, so a huge length cannot wrap past the check. This relies on the
    // position never exceeding the capacity, which reserve keeps.
    if (length > m_capacity - m_position) {
        overflow();
    }
    uint8_t* out = m_data + m_position;
    m_position += length;
    return out;
}

void ByteWriter::overflow() const
{
    throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, m_overflowMessage);
}

void ByteWriter::u8(uint8_t value)
{
    writeU8(reserve(1), value);
}

void ByteWriter::u16(uint16_t value)
{
    writeU16(reserve(2), value);
}

void ByteWriter::u32(uint32_t value)
{
    writeU32(reserve(4), value);
}

void ByteWriter::f32(float value)
{
    writeF32(reserve(4), value);
}

void ByteWriter::bytes(const uint8_t* data, uint64_t length)
{
    uint8_t* out = reserve(length);
    // memcpy is skipped for zero length, so a null source is never passed to it.
    if (length > 0) {
        std::memcpy(out, data, length);
    }
}

void ByteWriter::u16Array(const uint16_t* values, uint64_t count)
{
    // Rejects an impossible count before multiplying, so count * 2 cannot wrap.
    if (count > m_capacity / 2) {
        overflow();
    }
    uint8_t* out = reserve(count * 2);
    for (uint64_t i = 0; i < count; ++i) {
        out = writeU16(out, values[i]);
    }
}

void ByteWriter::i32Array(const int32_t* values, uint64_t count)
{
    if (count > m_capacity / 4) {
        overflow();
    }
    uint8_t* out = reserve(count * 4);
    for (uint64_t i = 0; i < count; ++i) {
        // Negative values are written as their two's-complement bits.
        out = writeU32(out, static_cast<uint32_t>(values[i]));
    }
}

void ByteWriter::text(const char* text, uint64_t fieldLength)
{
    uint8_t* out = reserve(fieldLength);
    // strnlen reads at most fieldLength bytes, and a null text writes an all-zero field.
    const uint64_t length = text ? strnlen(text, fieldLength) : 0;
    if (length > 0) {
        std::memcpy(out, text, length);
    }
    // The rest is zero-filled, and a text as long as the field fills it with no terminator.
    // Example: "abc" in an 8-byte field writes 3 bytes and 5 zeros.
    std::memset(out + length, 0, fieldLength - length);
}

void ByteWriter::u32At(uint64_t offset, uint32_t value)
{
    // Only bytes already written may be patched. Example: with 10 bytes written, offset 6 is
    // allowed, but offset 7 leaves only 3 bytes and throws.
    if (offset > m_position || m_position - offset < 4) {
        overflow();
    }
    writeU32(m_data + offset, value);
}

} // namespace camera_image_core
