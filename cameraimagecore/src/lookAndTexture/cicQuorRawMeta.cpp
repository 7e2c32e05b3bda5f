/*
 * Serializes a VideoParameters block as its size, version and revision words followed by its float
 * values, advancing one output pointer through the codec writers.
 */
#include "lookAndTexture/cicQuorRawMeta.h"

#include "encoding/cicByteCodecs.h"

namespace camera_image_core::QuorRawMeta {

void writeVideoParameters(const VideoParameters& block, uint8_t* out) noexcept
{
    uint8_t* p = writeU32(out, block.size);
    p = writeU16(p, block.version);
    p = writeU16(p, block.revision);
    for (const float value : block.values) {
        p = writeF32(p, value);
    }
}

} // namespace camera_image_core::QuorRawMeta
