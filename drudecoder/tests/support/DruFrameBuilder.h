// Test-side builder of whole DRU frames: stream header, four component records and the row
// chunks in either layout, plus fault injectors that damage a built frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DruEncoder.h"

namespace TestSupport {

// One plane of samples, row-major.
struct Plane {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> samples;
    uint16_t at(uint32_t x, uint32_t y) const { return samples[size_t{y} * width + x]; }
};
using Planes = std::array<Plane, 4>;

struct StreamHeader {
    std::string magic = "DRU0";
    uint8_t version = 1;
    uint32_t profile = 0;
    uint8_t reserved = 0;
    uint8_t componentCount = 4;
    uint8_t layout = 0;
    uint8_t flag = 1;
};

struct ComponentRecord {
    uint8_t letter = 'R';
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bits = 0;
};

struct Chunk {
    uint16_t sequence = 0;
    std::vector<uint8_t> payload;
};

// Where a chunk landed in the built frame.
struct ChunkPlace {
    size_t headerOffset;
    size_t payloadSize;
};

struct Frame {
    std::vector<uint8_t> bytes;
    std::vector<ChunkPlace> chunks;
};

// The (plane, row) slots in chunk order: layout 0 plane by plane, layout 1 row by row.
std::vector<std::pair<uint32_t, uint32_t>> slotOrder(uint8_t layout, uint32_t height);

class FrameBuilder {
public:
    StreamHeader header;
    std::array<ComponentRecord, 4> records{};
    std::vector<Chunk> chunks; // in slot order, sequence numbers 0, 1, 2, ...

    // Geometry only; chunks are added by the caller.
    static FrameBuilder empty(uint32_t width, uint32_t height, uint8_t bits, uint8_t layout = 0);
    // Codes every row of the four planes into chunks in the layout's order.
    static FrameBuilder fromPlanes(const Planes& planes, uint8_t bits, uint8_t layout = 0,
                                   const EncodeOptions& options = {});

    // One chunk per slot with the given payloads (indexed [plane][row]).
    void setPayloads(const std::array<std::vector<std::vector<uint8_t>>, 4>& payloads);
    // Sequence number of chunk `first` and every later chunk moved ahead by `skip`.
    void skipSequence(size_t first, uint16_t skip);

    Frame build() const;
};

// Fault injectors.
void dropChunk(Frame& frame, size_t chunk);
void flipBit(std::vector<uint8_t>& bytes, size_t bit); // bit 0 is the MSB of byte 0

// Planes of random texture: a smooth ramp, noise of the given amplitude and rare spikes.
Planes makePlanes(uint32_t width, uint32_t height, uint8_t bits, uint32_t seed, uint32_t noise = 64);

} // namespace TestSupport
