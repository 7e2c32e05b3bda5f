// Reading the buffers of the road's stages on the host: 16-bit mosaics and float pictures,
// addressed through their "pitch", the rows of a picture without their padding, and the packed
// 12-bit frame of a clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace RoadTest {

// A 16-bit sample of a buffer with pitch bytes per row.
inline uint16_t sampleAt(const std::vector<uint8_t>& buffer, uint32_t pitch, int x, int y)
{
    uint16_t value = 0;
    std::memcpy(&value, buffer.data() + static_cast<size_t>(y) * pitch + 2 * static_cast<size_t>(x), sizeof value);
    return value;
}

// Channel c of the pixel at (x, y) of an interleaved float picture with `channels` channels.
inline float floatAt(const std::vector<uint8_t>& buffer, uint32_t pitch, int x, int y, int c, int channels = 3)
{
    float value = 0.0f;
    std::memcpy(&value, buffer.data() + static_cast<size_t>(y) * pitch + 4 * (static_cast<size_t>(x) * channels + c),
                sizeof value);
    return value;
}

// The first rowBytes bytes of each of the height rows of a buffer with pitch bytes per row: the
// picture without the bytes that pad each row to its pitch, which no kernel writes. Empty when the
// buffer does not hold those rows.
inline std::vector<uint8_t> pictureRows(const std::vector<uint8_t>& buffer, size_t pitch, size_t rowBytes,
                                        size_t height)
{
    std::vector<uint8_t> rows;
    if (height == 0 || rowBytes > pitch || (height - 1) * pitch + rowBytes > buffer.size()) {
        return rows;
    }
    for (size_t y = 0; y < height; ++y) {
        const auto row = buffer.begin() + static_cast<std::ptrdiff_t>(y * pitch);
        rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    return rows;
}

// Sample x of row y of a packed 12-bit frame: each group of 12 bytes, read as three
// little-endian words, holds samples 1, 0, 3, 2, 5, 4, 7, 6 from the most significant bit on.
inline uint16_t packedSampleAt(const std::vector<uint8_t>& raw, uint32_t rowBytes, int x, int y)
{
    const uint8_t* group = raw.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8) * 12;
    uint32_t w[3] = {};
    std::memcpy(w, group, sizeof w);
    switch (x % 8) {
    case 0:
        return static_cast<uint16_t>((w[0] >> 8) & 0xFFF);
    case 1:
        return static_cast<uint16_t>(w[0] >> 20);
    case 2:
        return static_cast<uint16_t>((w[1] >> 16) & 0xFFF);
    case 3:
        return static_cast<uint16_t>(((w[0] & 0xFF) << 4) | (w[1] >> 28));
    case 4:
        return static_cast<uint16_t>(((w[1] & 0xF) << 8) | (w[2] >> 24));
    case 5:
        return static_cast<uint16_t>((w[1] >> 4) & 0xFFF);
    case 6:
        return static_cast<uint16_t>(w[2] & 0xFFF);
    default:
        return static_cast<uint16_t>((w[2] >> 12) & 0xFFF);
    }
}

} // namespace RoadTest
