// Reading a whole number from a command line strictly: decimal digits alone, within a range.
// Anything else (a sign, spaces, a fraction, trailing letters, a value past 32 bits) is refused
// rather than read as some other number.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace Examples {

inline std::optional<uint32_t> parseWholeNumber(std::string_view text, uint32_t lowest, uint32_t highest)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() || stop != end ||
        value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

} // namespace Examples
