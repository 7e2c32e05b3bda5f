#pragma once

#include <cstdint>
#include <string>

namespace camera_image_core {

enum class ByteOrder { Little, Big };

// A bounds-checked, read-only view of an untrusted record: fields are read at offsets from the
// view's start in the view's byte order. Every access is checked in 64-bit arithmetic before it
// happens; an access outside the view throws CicSignal 3 with the message given at construction
// (a string literal: it is kept, not copied). Parsers carve sub-views for the parts of a record,
// so that a part cannot reach into its neighbours.
class ByteView {
public:
    ByteView(const uint8_t* data, uint64_t size, ByteOrder order, const char* overrunMessage) noexcept;

    uint64_t size() const noexcept { return m_size; }
    // The length bytes at offset, in the same order and with the same message.
    ByteView sub(uint64_t offset, uint64_t length) const;
    // Whether length bytes at offset lie inside the view.
    bool holds(uint64_t offset, uint64_t length) const noexcept;
    // The address of length bytes at offset, after checking them.
    const uint8_t* bytes(uint64_t offset, uint64_t length) const;

    uint8_t u8(uint64_t offset) const;
    uint16_t u16(uint64_t offset) const;
    uint32_t u32(uint64_t offset) const;
    float f32(uint64_t offset) const;
    // count consecutive 16-bit values from offset.
    void u16Array(uint64_t offset, uint64_t count, uint16_t* out) const;

    // The length of the zero-terminated text of a fixed-width field: up to its first zero byte,
    // or the whole field when it holds none. Only the field's bytes are looked at.
    uint64_t textLength(uint64_t offset, uint64_t fieldLength) const;
    // That text.
    std::string text(uint64_t offset, uint64_t fieldLength) const;

private:
    [[noreturn]] void overrun() const;

    const uint8_t* m_data;
    uint64_t m_size;
    ByteOrder m_order;
    const char* m_overrunMessage;
};

} // namespace camera_image_core
