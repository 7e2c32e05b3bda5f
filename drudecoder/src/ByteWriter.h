// A bounds-checked view of writable bytes with a write position and a byte order, the counterpart
// of ByteReader. Every write is checked in 64-bit arithmetic before it happens; an overrun throws
// ByteWriterOverrun and leaves the bytes unchanged.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "ByteOrder.h"

namespace dru {

class ByteWriterOverrun : public std::runtime_error {
public:
    ByteWriterOverrun()
        : std::runtime_error("write past the end of a byte view")
    {
    }
};

class ByteWriter {
public:
    ByteWriter(uint8_t* data, uint64_t size, ByteOrder order = ByteOrder::Big)
        : m_data(data)
        , m_size(size)
        , m_order(order)
    {
    }

    uint64_t size() const { return m_size; }

    // The same bytes written in another byte order, from position 0.
    ByteWriter withOrder(ByteOrder order) const { return ByteWriter(m_data, m_size, order); }

    // Writes at the position, moving it past the written bytes.
    void u32(uint32_t value)
    {
        u32At(m_pos, value);
        m_pos += 4;
    }
    void text(std::string_view text)
    {
        textAt(m_pos, text);
        m_pos += text.size();
    }

    // Writes at a fixed offset, without moving the position.
    void u16At(uint64_t offset, uint16_t value) { writeAt(offset, value, 2); }
    void u32At(uint64_t offset, uint32_t value) { writeAt(offset, value, 4); }
    void textAt(uint64_t offset, std::string_view text)
    {
        copyAt(offset, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void copyAt(uint64_t offset, const uint8_t* bytes, uint64_t length)
    {
        check(offset, length);
        if (length != 0)
            std::memcpy(m_data + offset, bytes, length);
    }

private:
    void check(uint64_t offset, uint64_t length) const
    {
        if (offset > m_size || length > m_size - offset)
            throw ByteWriterOverrun();
    }

    void writeAt(uint64_t offset, uint64_t value, unsigned count)
    {
        check(offset, count);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index = m_order == ByteOrder::Big ? count - 1 - i : i;
            m_data[offset + index] = static_cast<uint8_t>(value >> (8 * i));
        }
    }

    uint8_t* m_data;
    uint64_t m_size;
    ByteOrder m_order;
    uint64_t m_pos = 0;
};

} // namespace dru
