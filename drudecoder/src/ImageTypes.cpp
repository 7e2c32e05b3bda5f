#include "ImageTypes.h"

#include <limits>

namespace dru {
namespace {

constexpr ImageTypeInfo kTypes[kImageTypeCount] = {
    {12, 5, 8, false}, // 0 packed 12, MSB-first in little-endian words
    {12, 4, 4, false}, // 1 packed 12, LSB-first little-endian
    {13, 4, 8, false}, // 2 packed 13, LSB-first bytes
    {16, 3, 1, false}, // 3 16-bit
    {15, 4, 1, false}, // 4 15 bits in 16
    {15, 4, 1, false}, // 5 15 bits in 16, alternative pair order
    {12, 4, 8, false}, // 6 packed 12, LSB-first big-endian words
    {10, 4, 1, false}, // 7 three 10-bit samples per word
    {8, 4, 1, false},  // 8 8-bit
    {12, 4, 1, true},  // 9 12 bits in 16, bottom-up
    {10, 4, 4, false}, // 10 packed 10, MSB-first bytes
    {14, 4, 1, true},  // 11 14 bits in 16, bottom-up
};

using UInt128 = unsigned __int128;

// Bytes of w x h samples of the type; packed samples that end inside a byte take that byte too.
UInt128 exactOutputSize(uint32_t type, UInt128 w, UInt128 h)
{
    switch (type) {
    case 0:
    case 1:
    case 6:
        return (w * h * 12 + 7) / 8;
    case 2:
        return (w * h * 13 + 7) / 8;
    case 7:
        return ((w + 2) / 3 * h * 12) / 3;
    case 8:
        return w * h;
    case 10:
        return (w * h * 10 + 7) / 8;
    default:
        return w * h * 2;
    }
}

} // namespace

const ImageTypeInfo& imageTypeInfo(uint32_t type)
{
    return kTypes[type];
}

uint64_t outputSize(uint32_t type, uint64_t width, uint64_t height)
{
    if (type >= kImageTypeCount)
        return 0;
    const UInt128 size = exactOutputSize(type, width, height);
    return size > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                       : static_cast<uint64_t>(size);
}

uint64_t rowBytes(uint32_t type, uint64_t width)
{
    return outputSize(type, width, 1);
}

uint64_t rowOffset(uint32_t type, uint64_t width, uint64_t height, uint64_t r)
{
    const uint64_t storedRow = kTypes[type].bottomUp ? height - 1 - r : r;
    return storedRow * rowBytes(type, width);
}

} // namespace dru
