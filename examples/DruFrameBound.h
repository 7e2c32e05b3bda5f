// The longest a DRU frame of a given image size can be, from the forms its group records may take.
#pragma once

#include <cstdint>

namespace Examples {

// A DRU frame is a 13-byte stream header and four 10-byte component records (53 bytes), then one
// chunk per row of each of its four planes (an image of W x H samples has planes of W/2 x H/2):
// an 8-byte chunk header and one record per group of 16 samples, the last group padded. A group
// record is one of
//   - raw (mode 0): the mode byte and 16 samples of b bits, 1 + 2b bytes;
//   - a table mode: widths up to b + 1, the widest pair with a mask (b + 1 and b bits) taking
//     1 + 2 + 2b + 1 = 2b + 4 bytes;
//   - mode 255: the mode byte, the two widths (each at most 17), the mask when they differ and the
//     two lists, the longest with widths 17 and 16: 1 + 2 + 2 + 17 + 16 = 38 bytes.
// The bit depths go up to 16, where 2b + 4 is 36, so a group record never exceeds 38 bytes and the
// longest frame is 53 + 4 * (H/2) * (8 + ceil((W/2) / 16) * 38) bytes. Bytes after the last chunk
// belong to no frame.
inline constexpr uint64_t kLongestGroupRecord = 38;
// The stream header and the four component records, which give the frame's geometry.
inline constexpr uint64_t kDruHeaderBytes = 53;

constexpr uint64_t largestDruFrameBytes(uint32_t imageWidth, uint32_t imageHeight)
{
    const uint64_t planeRows = imageHeight / 2;
    const uint64_t groups = (uint64_t{imageWidth / 2} + 15) / 16;
    return kDruHeaderBytes + 4 * planeRows * (8 + groups * kLongestGroupRecord);
}

} // namespace Examples
