/*
 * Writes synthetic TBCC blobs: the magic TBCC and seven 32-bit header fields fill 32 bytes, then
 * each CCT entry follows, and the CRC-32 of everything after the header is stamped last into the
 * field at offset 12, which is first written as 0.
 */
#include "TbccTestBlobs.h"

#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"

namespace TestSupport {

using namespace camera_image_core;

std::vector<uint8_t> makeTbccBlob(const std::vector<uint32_t>& ccts, uint32_t version, float base)
{
    // Each entry holds a CCT word, then two 65 x 65 float tables at 8 bytes per cell pair; version
    // 2 adds four floats, so an entry is 4 + 33800 + 16 = 33820 bytes.
    const size_t entrySize = 4 + 65 * 65 * 8 + (version > 1 ? 16 : 0);
    std::vector<uint8_t> blob(32 + ccts.size() * entrySize);
    uint8_t* p = blob.data();
    for (char c : {'T', 'B', 'C', 'C'}) {
        p = writeU8(p, static_cast<uint8_t>(c));
    }
    for (uint32_t field : {32u, version, 0u, 65u, 65u, static_cast<uint32_t>(ccts.size()), 4u}) {
        p = writeU32(p, field);
    }
    for (size_t i = 0; i < ccts.size(); ++i) {
        p = writeU32(p, ccts[i]);
        for (float sign : {1.0f, -1.0f}) {
            for (int row = 0; row < 65; ++row) {
                for (int column = 0; column < 65; ++column) {
                    p = writeF32(p, sign * (base + static_cast<float>(i) + row / 100.0f + column / 10000.0f));
                }
            }
        }
        if (version > 1) {
            for (float coefficient : {static_cast<float>(i), -static_cast<float>(i), 0.5f, 1.0f}) {
                p = writeF32(p, coefficient);
            }
        }
    }
    updateTbccCrc(blob);
    return blob;
}

void updateTbccCrc(std::vector<uint8_t>& blob)
{
    writeU32(blob.data() + 12, crc32(blob.data() + 32, blob.size() - 32));
}

} // namespace TestSupport
