/*
 * Implements the checked reads of ByteView. Every accessor goes through bytes(), which tests the
 * requested range with holds() and throws through overrun() before any pointer is formed.
 * Multi-byte reads then pick the big- or little-endian codec from the view's order. sub() wraps a
 * checked range in a new view that shares the order and the message.
 */
#include "encoding/cicByteView.h"

#include "encoding/cicByteCodecs.h"
#include "error/cicExceptions.h"

#include <cstring>

namespace camera_image_core {

ByteView::ByteView(const uint8_t* data, uint64_t size, ByteOrder order, const char* overrunMessage) noexcept
    : m_data(data)
    , m_size(data != nullptr ? size : 0)
    , m_order(order)
    , m_overrunMessage(overrunMessage)
{
}

bool ByteView::holds(uint64_t offset, uint64_t length) const noexcept
{
    // Written as a subtraction after offset is bounded, so offset + length cannot wrap. Example:
    // size 10, offset 8, length 3 fails because 3 > 2.
    return offset <= m_size && length <= m_size - offset;
}

void ByteView::overrun() const
{
    throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, m_overrunMessage);
}

const uint8_t* ByteView::bytes(uint64_t offset, uint64_t length) const
{
    if (!holds(offset, length)) {
        overrun();
    }
    return m_data + offset;
}

ByteView ByteView::sub(uint64_t offset, uint64_t length) const
{
    return ByteView(bytes(offset, length), length, m_order, m_overrunMessage);
}

uint8_t ByteView::u8(uint64_t offset) const
{
    return *bytes(offset, 1);
}

uint16_t ByteView::u16(uint64_t offset) const
{
    uint16_t value = 0;
    const uint8_t* p = bytes(offset, sizeof value);
    if (m_order == ByteOrder::Big) {
        readBeU16(p, &value);
    } else {
        readU16(p, &value);
    }
    return value;
}

uint32_t ByteView::u32(uint64_t offset) const
{
    uint32_t value = 0;
    const uint8_t* p = bytes(offset, sizeof value);
    if (m_order == ByteOrder::Big) {
        readBeU32(p, &value);
    } else {
        readU32(p, &value);
    }
    return value;
}

float ByteView::f32(uint64_t offset) const
{
    float value = 0;
    const uint8_t* p = bytes(offset, sizeof value);
    if (m_order == ByteOrder::Big) {
        readBeF32(p, &value);
    } else {
        readF32(p, &value);
    }
    return value;
}

void ByteView::u16Array(uint64_t offset, uint64_t count, uint16_t* out) const
{
    // Bounds count before multiplying, so count * 2 cannot wrap to a small length that bytes()
    // would accept.
    if (count > m_size / sizeof(uint16_t)) {
        overrun();
    }
    const uint8_t* p = bytes(offset, count * sizeof(uint16_t));
    for (uint64_t i = 0; i < count; ++i) {
        p = m_order == ByteOrder::Big ? readBeU16(p, &out[i]) : readU16(p, &out[i]);
    }
}

uint64_t ByteView::textLength(uint64_t offset, uint64_t fieldLength) const
{
    const uint8_t* field = bytes(offset, fieldLength);
    // memchr is skipped for an empty field, whose pointer may be null. Example: field bytes 'a',
    // 'b', 0, 'c' give 2.
    const void* zero = fieldLength != 0 ? std::memchr(field, 0, fieldLength) : nullptr;
    return zero != nullptr ? static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - field) : fieldLength;
}

std::string ByteView::text(uint64_t offset, uint64_t fieldLength) const
{
    const uint64_t length = textLength(offset, fieldLength);
    // m_data + offset is in range because textLength has already checked the whole field.
    return std::string(reinterpret_cast<const char*>(m_data + offset), length);
}

} // namespace camera_image_core
