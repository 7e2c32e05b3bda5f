// A bounds-checked view of bytes with a read position and a byte order. Every read is checked in
// 64-bit arithmetic before it happens; an overrun throws ByteReaderOverrun.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "ByteOrder.h"

namespace dru {

class ByteReaderOverrun : public std::runtime_error {
public:
    ByteReaderOverrun()
        : std::runtime_error("read past the end of a byte view")
    {
    }
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, uint64_t size, ByteOrder order = ByteOrder::Big)
        : m_data(data)
        , m_size(size)
        , m_order(order)
    {
    }

    uint64_t size() const { return m_size; }
    const uint8_t* data() const { return m_data; }

    // A sub-view of `length` bytes starting at `offset` of this view, in the same byte order.
    ByteReader sub(uint64_t offset, uint64_t length) const
    {
        check(offset, length);
        return ByteReader(m_data + offset, length, m_order);
    }
    // The same bytes read in another byte order.
    ByteReader withOrder(ByteOrder order) const { return ByteReader(m_data, m_size, order); }

    uint8_t u8() { return static_cast<uint8_t>(next(1)); }
    uint32_t u32() { return static_cast<uint32_t>(next(4)); }

    // Reads at a fixed offset, without moving the position.
    uint8_t u8At(uint64_t offset) const { return static_cast<uint8_t>(readAt(offset, 1)); }
    uint16_t u16At(uint64_t offset) const { return static_cast<uint16_t>(readAt(offset, 2)); }
    uint32_t u32At(uint64_t offset) const { return static_cast<uint32_t>(readAt(offset, 4)); }
    // True when the bytes at `offset` are exactly `text`.
    bool matchesAt(uint64_t offset, std::string_view text) const
    {
        check(offset, text.size());
        return std::memcmp(m_data + offset, text.data(), text.size()) == 0;
    }

    // The big-endian 64-bit word at `offset`, without moving the position.
    uint64_t peekU64At(uint64_t offset) const
    {
        check(offset, 8);
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | m_data[offset + i];
        return value;
    }

private:
    void check(uint64_t offset, uint64_t length) const
    {
        if (offset > m_size || length > m_size - offset)
            throw ByteReaderOverrun();
    }

    uint64_t readAt(uint64_t offset, unsigned count) const
    {
        check(offset, count);
        uint64_t value = 0;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index = m_order == ByteOrder::Big ? i : count - 1 - i;
            value = (value << 8) | m_data[offset + index];
        }
        return value;
    }

    uint64_t next(unsigned count)
    {
        const uint64_t value = readAt(m_pos, count);
        m_pos += count;
        return value;
    }

    const uint8_t* m_data;
    uint64_t m_size;
    ByteOrder m_order;
    uint64_t m_pos = 0;
};

} // namespace dru
