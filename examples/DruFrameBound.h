// The longest a DRU frame of a given image size can be, from the forms its group records may take,
// and the image size that a frame's header gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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

// The decoder refuses frames whose 16-bit image would reach 2^32 bits: 2^28 samples or more.
inline constexpr uint64_t kDruDecoderCeilingSamples = uint64_t{1} << 28;

struct DruImageSize {
    uint64_t width;
    uint64_t height;
};

// The image size (twice the plane size) that the first component record of a frame's header gives
// (a letter, then the plane's width and height, big-endian 32-bit), read without the decoder, which
// gives no size for the frames it refuses; empty for fewer bytes than the header.
inline std::optional<DruImageSize> druImageSize(const uint8_t* frame, size_t size)
{
    if (size < kDruHeaderBytes) {
        return std::nullopt;
    }
    const auto u32At = [frame](size_t offset) {
        return uint64_t{frame[offset]} << 24 | uint64_t{frame[offset + 1]} << 16 | uint64_t{frame[offset + 2]} << 8 |
               uint64_t{frame[offset + 3]};
    };
    constexpr size_t kFirstRecord = 13;
    return DruImageSize{2 * u32At(kFirstRecord + 1), 2 * u32At(kFirstRecord + 5)};
}

} // namespace Examples
