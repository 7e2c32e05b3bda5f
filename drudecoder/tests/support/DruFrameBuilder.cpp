/*
 * Assembles DRU frames for tests from a stream header, four component records and one chunk per
 * plane row, each chunk an 8-byte header followed by its payload. fromPlanes codes the rows and
 * hands them to setPayloads, which orders them by slotOrder and numbers them from 0. build
 * serializes everything and records where each chunk landed. dropChunk and flipBit damage a built
 * Frame, and makePlanes makes seeded sample planes.
 */
#include "DruFrameBuilder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace TestSupport {
namespace {

// Appends, unlike the in-place put helpers that take an offset.
void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

} // namespace

std::vector<std::pair<uint32_t, uint32_t>> slotOrder(uint8_t layout, uint32_t height)
{
    std::vector<std::pair<uint32_t, uint32_t>> slots;
    // Layout 0 gives every row of plane 0, then plane 1 and so on. Any other layout interleaves
    // the planes row by row; for height 2 the order is (0,0) (1,0) (2,0) (3,0) (0,1) and so on.
    if (layout == 0) {
        for (uint32_t p = 0; p < 4; ++p)
            for (uint32_t r = 0; r < height; ++r)
                slots.emplace_back(p, r);
    } else {
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t p = 0; p < 4; ++p)
                slots.emplace_back(p, r);
    }
    return slots;
}

FrameBuilder FrameBuilder::empty(uint32_t width, uint32_t height, uint8_t bits, uint8_t layout)
{
    FrameBuilder builder;
    builder.header.layout = layout;
    const uint8_t letters[4] = {'R', 'G', 'g', 'B'};
    for (int i = 0; i < 4; ++i)
        builder.records[i] = {letters[i], width, height, bits};
    return builder;
}

FrameBuilder FrameBuilder::fromPlanes(const Planes& planes, uint8_t bits, uint8_t layout, const EncodeOptions& options)
{
    // Geometry comes from plane 0, and each row is coded on its own, so prediction restarts at
    // every row.
    FrameBuilder builder = empty(planes[0].width, planes[0].height, bits, layout);
    std::array<std::vector<std::vector<uint8_t>>, 4> payloads;
    for (int p = 0; p < 4; ++p)
        for (uint32_t r = 0; r < planes[p].height; ++r)
            payloads[p].push_back(
                encodePlaneRow(&planes[p].samples[size_t{r} * planes[p].width], planes[p].width, bits, options));
    builder.setPayloads(payloads);
    return builder;
}

void FrameBuilder::setPayloads(const std::array<std::vector<std::vector<uint8_t>>, 4>& payloads)
{
    chunks.clear();
    uint16_t sequence = 0;
    // Every plane is taken to have records[0].height rows, and at() throws if a plane has fewer
    // payload rows; sequence numbers wrap after 65535.
    for (auto [plane, row] : slotOrder(header.layout, records[0].height))
        chunks.push_back({sequence++, payloads[plane].at(row)});
}

void FrameBuilder::skipSequence(size_t first, uint16_t skip)
{
    for (size_t i = first; i < chunks.size(); ++i)
        chunks[i].sequence = static_cast<uint16_t>(chunks[i].sequence + skip);
}

Frame FrameBuilder::build() const
{
    Frame frame;
    std::vector<uint8_t>& out = frame.bytes;
    // The stream header takes 13 bytes and each record 10, so with four records the first chunk
    // header starts at byte 53.
    if (header.magic.size() != 4)
        throw std::invalid_argument("magic must have 4 bytes");
    for (char c : header.magic)
        out.push_back(static_cast<uint8_t>(c));
    out.push_back(header.version);
    putBe32(out, header.profile);
    out.push_back(header.reserved);
    // Written as given, while all four records are always written.
    out.push_back(header.componentCount);
    out.push_back(header.layout);
    out.push_back(header.flag);
    for (const ComponentRecord& record : records) {
        out.push_back(record.letter);
        putBe32(out, record.width);
        putBe32(out, record.height);
        out.push_back(record.bits);
    }
    for (const Chunk& chunk : chunks) {
        frame.chunks.push_back({out.size(), chunk.payload.size()});
        const auto head = chunkHeader(chunk.sequence, static_cast<uint32_t>(chunk.payload.size()));
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), chunk.payload.begin(), chunk.payload.end());
    }
    return frame;
}

void dropChunk(Frame& frame, size_t chunk)
{
    const ChunkPlace place = frame.chunks.at(chunk);
    // Header plus payload; for example a 20-byte payload removes 28 bytes and moves every later
    // offset back by 28. Later sequence numbers are left as they were.
    const size_t length = 8 + place.payloadSize;
    frame.bytes.erase(frame.bytes.begin() + static_cast<std::ptrdiff_t>(place.headerOffset),
                      frame.bytes.begin() + static_cast<std::ptrdiff_t>(place.headerOffset + length));
    frame.chunks.erase(frame.chunks.begin() + static_cast<std::ptrdiff_t>(chunk));
    for (size_t i = chunk; i < frame.chunks.size(); ++i)
        frame.chunks[i].headerOffset -= length;
}

void flipBit(std::vector<uint8_t>& bytes, size_t bit)
{
    // For example, bit 10 flips mask 0x20 of byte 1.
    bytes.at(bit / 8) ^= static_cast<uint8_t>(0x80u >> (bit % 8));
}

Planes makePlanes(uint32_t width, uint32_t height, uint8_t bits, uint32_t seed, uint32_t noise)
{
    // Each sample draws in a fixed order, so a seed gives the same planes with a given standard
    // library.
    std::mt19937 rng(seed);
    const int32_t maxValue = (1 << bits) - 1;
    std::uniform_int_distribution<int32_t> jitter(-static_cast<int32_t>(noise), static_cast<int32_t>(noise));
    std::uniform_int_distribution<int32_t> any(0, maxValue);
    std::uniform_int_distribution<int> spike(0, 99);
    Planes planes;
    for (int p = 0; p < 4; ++p) {
        Plane& plane = planes[p];
        plane.width = width;
        plane.height = height;
        plane.samples.resize(size_t{width} * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                // A ramp of 7 per column, 5 per row and 300 per plane, wrapped to the depth; for
                // example 12 bits, x 3, y 2 and plane 1 give 331.
                int32_t v =
                    static_cast<int32_t>((uint64_t{x} * 7 + uint64_t{y} * 5 + p * 300) % (uint64_t(maxValue) + 1));
                v += jitter(rng);
                // About one sample in 100 is replaced by a uniform random value; every result is
                // clamped to the range from 0 to the depth's maximum.
                if (spike(rng) == 0)
                    v = any(rng);
                plane.samples[size_t{y} * width + x] = static_cast<uint16_t>(std::clamp(v, 0, maxValue));
            }
    }
    return planes;
}

} // namespace TestSupport
