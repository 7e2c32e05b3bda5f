// Test-side encoder of the DRU row coding: groups of 16 samples coded raw, by a table mode or
// with explicit widths (mode 255), with or without selection masks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace TestSupport {

enum class GroupCoding {
    Auto,     // the shorter of raw and table coding
    Raw,      // mode 0
    Table,    // modes 1 to the depth's highest mode
    Explicit, // mode 255 with the two widths spelled out
    Widest,   // mode 255 with lists of 17 and 16 bits and a mask: the longest record a group may have
};

struct EncodeOptions {
    GroupCoding coding = GroupCoding::Auto;
    bool allowMask = true; // split the group into a wide and a narrow list when that is shorter
};

// Appends values MSB-first.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out)
        : m_out(out)
    {
    }
    ~BitWriter() { flush(); }
    void put(uint32_t value, unsigned width);
    void flush();

private:
    std::vector<uint8_t>& m_out;
    uint64_t m_acc = 0;
    unsigned m_fill = 0;
};

uint32_t zigzagEncode(uint16_t difference);
// Bits needed for a value (0 for 0).
unsigned bitWidth(uint32_t value);

// Codes one plane row of `width` samples of `bits` bits; the values the last group codes past the
// row end repeat the last sample.
std::vector<uint8_t> encodePlaneRow(const uint16_t* samples, uint32_t width, uint8_t bits,
                                    const EncodeOptions& options = {});

// The 8-byte row-chunk header with its check byte.
std::array<uint8_t, 8> chunkHeader(uint16_t sequence, uint32_t payloadLength);
// The check byte for the first seven header bytes (given as the top 56 bits of `header`).
uint8_t chunkCheckByte(uint64_t header);

} // namespace TestSupport
