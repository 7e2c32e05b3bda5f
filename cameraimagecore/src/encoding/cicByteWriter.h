#pragma once

#include "encoding/cicByteView.h"

#include <cstdint>

namespace camera_image_core {

// A bounds-checked little-endian writer into a caller's buffer of fixed capacity. Every write is
// checked in 64-bit arithmetic before a byte is stored; a write that would pass the capacity
// stores nothing and throws CicSignal 5 with the message given at construction (a string
// literal: it is kept, not copied).
class ByteWriter {
public:
    ByteWriter(uint8_t* data, uint64_t capacity, const char* overflowMessage) noexcept;

    uint64_t position() const noexcept { return m_position; }
    // The bytes written so far, for reading back (checksums over a finished record).
    ByteView written() const noexcept;

    void u8(uint8_t value);
    void i8(int8_t value) { u8(static_cast<uint8_t>(value)); }
    void u16(uint16_t value);
    void u32(uint32_t value);
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void f32(float value);
    void bytes(const uint8_t* data, uint64_t length);
    void u16Array(const uint16_t* values, uint64_t count);
    void i32Array(const int32_t* values, uint64_t count);
    // A fixed-width text field: at most fieldLength bytes of text (up to its first zero byte), the
    // rest of the field zero. A text of fieldLength bytes or more fills the field without a zero.
    void text(const char* text, uint64_t fieldLength);
    // Overwrites a 32-bit word already written at offset; the position does not move.
    void u32At(uint64_t offset, uint32_t value);

private:
    // The address of the next length bytes, after checking them; advances the position.
    uint8_t* reserve(uint64_t length);
    [[noreturn]] void overflow() const;

    uint8_t* m_data;
    uint64_t m_capacity;
    uint64_t m_position = 0;
    const char* m_overflowMessage;
};

} // namespace camera_image_core
