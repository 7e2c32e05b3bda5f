#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace QuorImageSdk::Metadata {

// The standard library's 64-bit hash of a byte sequence (the one behind std::hash of strings).
// Hashes are compared only within one process and never stored.
inline uint64_t hashBytes(const void* bytes, size_t size) noexcept
{
    return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(bytes), size));
}

inline uint64_t hashText(std::string_view text) noexcept
{
    return std::hash<std::string_view>{}(text);
}

// Mixes value into seed: seed XOR (value + 0x9e3779b9 + (seed << 6) + (seed >> 2)), wrapping.
inline uint64_t combineHash(uint64_t seed, uint64_t value) noexcept
{
    return seed ^ (value + 0x9e3779b9u + (seed << 6) + (seed >> 2));
}

} // namespace QuorImageSdk::Metadata
