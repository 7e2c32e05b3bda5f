#pragma once

#include "QuorImageSdk/Types/SdkString.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace QuorImageSdk::Types {

// A 16-byte identifier, stored in the order of its text form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.
class UUID {
public:
    UUID() noexcept = default;
    // Throws ResultCodeInvalidFormat unless size is 16.
    UUID(const uint8_t* data, size_t size);
    // Parses the text form (either case); throws ResultCodeInvalidFormat on anything else. Null counts as "".
    explicit UUID(const char* text);

    static constexpr size_t size() noexcept { return 16; }
    const uint8_t* data() const noexcept { return m_bytes; }
    uint8_t* data() noexcept { return m_bytes; }
    uint8_t operator[](size_t i) const noexcept { return m_bytes[i]; }
    uint8_t& operator[](size_t i) noexcept { return m_bytes[i]; }

    // Lowercase text form; std::bad_alloc when memory is short.
    SdkString toString() const;

    friend bool operator==(const UUID& a, const UUID& b) noexcept;
    friend bool operator!=(const UUID& a, const UUID& b) noexcept { return !(a == b); }
    // Unsigned byte order from byte 0.
    friend bool operator<(const UUID& a, const UUID& b) noexcept;

private:
    uint8_t m_bytes[16] = {};
};

// The text form, as toString gives it, without allocating.
std::ostream& operator<<(std::ostream& stream, const UUID& uuid);

} // namespace QuorImageSdk::Types
