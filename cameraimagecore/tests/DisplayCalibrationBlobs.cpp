/*
 * Writes a 927-byte display calibration blob, little-endian throughout: a 7-byte header from the
 * fields, four fixed 229-byte levels, and a CRC-32 of the 923 bytes before it.
 */
#include "DisplayCalibrationBlobs.h"

#include "encoding/cicCrc32.h"

#include <cstring>

namespace TestSupport {

namespace {

// Writes the given number of low bytes of value, least significant first; higher bits are dropped.
void putLe(std::vector<uint8_t>& blob, size_t offset, uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b) {
        blob[offset + static_cast<size_t>(b)] = static_cast<uint8_t>(value >> (8 * b));
    }
}

} // namespace

std::vector<uint8_t> makeCalibrationBlob(const CalibrationBlobFields& fields)
{
    std::vector<uint8_t> blob(927, 0);
    putLe(blob, 0, fields.sizeField, 2);
    putLe(blob, 2, fields.version, 2);
    putLe(blob, 4, fields.id, 2);
    blob[6] = fields.levelCount;
    // All four levels are written whatever levelCount holds, and 7 + 4 * 229 = 923.
    for (uint32_t i = 0; i < 4; ++i) {
        const size_t level = 7 + 229 * i;
        putLe(blob, level, 100 * (i + 1), 4);
        for (uint32_t k = 0; k < 9; ++k) {
            const float entry = static_cast<float>(i) + static_cast<float>(k) / 8.0F;
            uint32_t bits = 0;
            std::memcpy(&bits, &entry, sizeof bits);
            putLe(blob, level + 4 + 4 * k, bits, 4);
        }
        for (uint32_t p = 0; p < 21; ++p) {
            // A point is 9 bytes: three 2-byte inputs, each followed by a 1-byte output, and 40 +
            // 21 * 9 = 229.
            const size_t point = level + 40 + 9 * p;
            for (uint32_t c = 0; c < 3; ++c) {
                putLe(blob, point + 3 * c, 200 * p + i + c, 2);
                blob[point + 3 * c + 2] = static_cast<uint8_t>(12 * p + c);
            }
        }
    }
    putLe(blob, 923, camera_image_core::crc32(blob.data(), 923), 4);
    return blob;
}

} // namespace TestSupport
