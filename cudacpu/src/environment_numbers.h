// Numbers read from the environment variables that configure the runtime.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>

namespace cudacpu::detail {

// Reads `text` as a decimal number of digits alone (no space, sign or other character around
// them) of at most `largest`; false, leaving `value` alone, for anything else.
inline bool readDecimal(const char* text, std::uint64_t largest, std::uint64_t& value)
{
    const char* const end = text + std::strlen(text);
    if (text == end || *text < '0' || *text > '9')
        return false;
    std::uint64_t read = 0;
    const auto [stop, error] = std::from_chars(text, end, read);
    if (error != std::errc{} || stop != end || read > largest)
        return false;
    value = read;
    return true;
}

} // namespace cudacpu::detail
