// Runs a whole decode through the public interface: context, sizes, every part (optionally each
// on its own thread) into one buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

struct DecodeRun {
    int32_t contextResult = 0;
    std::vector<int32_t> partResults; // empty when no context was made
    uint32_t width = 0;               // image size in samples
    uint32_t height = 0;
    std::vector<uint8_t> image;
    // The worst part result (105 when any part was damaged).
    int32_t decodeResult() const;
};

// Plane row k of plane p taken back out of a decoded 16-bit (type 3) image.
std::vector<uint16_t> planeRowOf16BitImage(const DecodeRun& run, uint32_t plane, uint32_t row);

DecodeRun decodeFrame(const std::vector<uint8_t>& frame, uint32_t type, uint32_t parts = 1, bool threaded = false,
                      uint8_t fill = 0);

} // namespace TestSupport
