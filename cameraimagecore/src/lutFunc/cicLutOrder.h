#pragma once

#include <cstddef>
#include <cstdint>

namespace camera_image_core {

// Memory order of sampled RGB tables and cubes: interleaved keeps R, G, B of one entry together;
// any non-zero value is planar (all R, then all G, then all B). In cubes blue runs fastest.
enum LutOrder : int32_t {
    LutOrderInterleaved = 0,
    LutOrderPlanar = 1,
};

// Position of channel (0 red, 1 green, 2 blue) of entry in a table of entryCount RGB entries.
inline size_t lutChannelIndex(LutOrder order, size_t entry, size_t entryCount, int channel) noexcept
{
    const size_t c = static_cast<size_t>(channel);
    return order == LutOrderInterleaved ? 3 * entry + c : c * entryCount + entry;
}

} // namespace camera_image_core
