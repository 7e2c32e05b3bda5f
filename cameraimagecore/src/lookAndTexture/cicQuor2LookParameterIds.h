#pragma once

#include <cstddef>
#include <iterator>

namespace camera_image_core {

// Parameter ids of the first-generation core that its metadata atoms carry, in atom order.

// The video parameters: exposure and contrast (4002, 4001), 5051, 5040, then 5061 to 5075. The
// version-1 look-parameter atom carries the first kLookParameterV1Count of them.
inline constexpr unsigned kVideoParameterIds[] = {4002, 4001, 5051, 5040, 5061, 5062, 5063, 5064, 5065, 5066,
                                                  5067, 5068, 5069, 5070, 5071, 5072, 5073, 5074, 5075};
inline constexpr size_t kVideoParameterCount = std::size(kVideoParameterIds);
inline constexpr size_t kLookParameterV1Count = 10;

// The ASC CDL: saturation, slope, offset and power of red, green and blue.
inline constexpr unsigned kCdlParameterIds[] = {3040, 3011, 3012, 3013, 3001, 3002, 3003, 3021, 3022, 3023};

// The normalising gain and offset of the core's look.
inline constexpr unsigned kNormalisingGainId = 6001;
inline constexpr unsigned kNormalisingOffsetId = 6002;

} // namespace camera_image_core
