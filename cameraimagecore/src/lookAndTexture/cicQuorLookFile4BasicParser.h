#pragma once

#include "lookAndTexture/cicQuorLookFile4.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace camera_image_core {

// The writer's output size: room for three 65-point LUTs with 5 MiB of design data each.
inline constexpr size_t kLookFileBufferSize = 20737642;
inline constexpr uint32_t kLookFileLatestVersion = 7;
inline constexpr uint64_t kVkx4HeaderSize = 256;
inline constexpr uint64_t kVkx3HeaderSize = 1280;

struct LookFileIntensity {
    bool found = false;
    float value = 1.0F;
};

// Null data or fewer than 256 bytes: CicSignal 3.
void checkLookFileBuffer(const void* data, size_t size);
// Parses and checks a "VKX3"/"VKX4" header into header (the "VKX3" words at their "VKX4" places);
// copies the "VKX3" Log2Log design-data key into log2LogKey when given. True for "VKX4".
bool parseLookFileHeader(const uint8_t* data, size_t size, LookHeaderImage& header, BoundedByteBuffer* log2LogKey);
// What a file browser shows of a look file, without applying it anywhere.
void getLookFileBasicInfo(const uint8_t* data, size_t size, bool& hasLog2LogLut, bool& hasDrts,
                          std::vector<uint8_t>& ccmIdentifier, LookFileIntensity& lutIntensity, bool& multicam);

} // namespace camera_image_core
