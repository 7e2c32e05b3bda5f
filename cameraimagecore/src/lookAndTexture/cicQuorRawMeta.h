#pragma once

#include "lookAndTexture/cicQuor2LookParameterIds.h"

#include <cstdint>

namespace camera_image_core::QuorRawMeta {

// The first-generation video parameters as one block: 84 bytes, little-endian, in field order.
struct VideoParameters {
    static constexpr uint32_t kSize = 84;

    uint32_t size = kSize;
    uint16_t version = 1;
    uint16_t revision = 0;
    float values[kVideoParameterCount] = {}; // in the order of kVideoParameterIds
};

// Writes the block's kSize bytes.
void writeVideoParameters(const VideoParameters& block, uint8_t* out) noexcept;

} // namespace camera_image_core::QuorRawMeta
