// Width tables of the group coding: the highest ordinary mode per bit depth and the width pair
// of every ordinary mode.
#pragma once

#include <array>
#include <cstdint>

namespace dru {

struct WidthPair {
    int32_t first;
    int32_t second;
};

inline constexpr unsigned kMaxListWidth = 17; // widest list an unpacking routine exists for
inline constexpr unsigned kExplicitWidthMode = 255;

// Highest ordinary mode for bit depth b: the mode of the pair (b+1, b+1). A 0 follows the 17 values.
inline constexpr std::array<uint8_t, 18> kHighestMode = [] {
    std::array<uint8_t, 18> table{};
    table[0] = 1;
    for (unsigned b = 1; b <= 16; ++b)
        table[b] = static_cast<uint8_t>((b + 2) * (b + 3) / 2);
    return table;
}();

// Width pair of modes 0 to 171; (w1, w2) with w2 <= w1 <= 17 is mode 1 + w1(w1+1)/2 + w2.
inline constexpr std::array<WidthPair, 172> kModeWidths = [] {
    std::array<WidthPair, 172> table{};
    table[0] = {-1, -1};
    for (int w1 = 0; w1 <= 17; ++w1)
        for (int w2 = 0; w2 <= w1; ++w2)
            table[1 + w1 * (w1 + 1) / 2 + w2] = {w1, w2};
    return table;
}();

} // namespace dru
