/*
 * Tests pointer-based fixed-width codecs in both byte orders, each of which returns the pointer
 * just past its field, and stream helpers that write and read little-endian integers. Reading back
 * a chain of writes in the same order must end on the writer's final pointer.
 */
#include "encoding/cicByteCodecs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <sstream>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::ElementsAre;

TEST(ByteCodecs, SixteenBitFieldsInBothOrders)
{
    const uint8_t bytes[2] = {0x12, 0x34};
    uint16_t big = 0;
    uint16_t little = 0;
    // The bytes 0x12, 0x34 read as 0x1234 big-endian and as 0x3412 little-endian.
    EXPECT_EQ(readBeU16(bytes, &big), bytes + 2);
    EXPECT_EQ(readU16(bytes, &little), bytes + 2);
    EXPECT_EQ(big, 0x1234);
    EXPECT_EQ(little, 0x3412);

    uint8_t out[2] = {};
    EXPECT_EQ(writeBeU16(out, big), out + 2);
    EXPECT_THAT(out, ElementsAre(0x12, 0x34));
    // Writing the little-endian value 0x3412 reproduces the original bytes, so each writer inverts
    // its reader.
    writeU16(out, little);
    EXPECT_THAT(out, ElementsAre(0x12, 0x34));
}

TEST(ByteCodecs, EveryWidthRoundTripsAndAdvancesByItsWidth)
{
    uint8_t buffer[64] = {};
    uint8_t* w = buffer;
    w = writeU8(w, 0xA5);
    w = writeU16(w, 0xBEEF);
    w = writeU32(w, 0x01020304u);
    w = writeU64(w, 0x1122334455667788ull);
    w = writeF32(w, -1.5f);
    w = writeBeU8(w, 0x5A);
    w = writeBeU16(w, 0xCAFE);
    w = writeBeU32(w, 0x0A0B0C0Du);
    w = writeBeU64(w, 0x8877665544332211ull);
    w = writeBeF32(w, 3.25f);
    // One field of each width in each order: 1+2+4+8+4 = 19 bytes per half, 38 in all.
    ASSERT_EQ(w - buffer, 2 * (1 + 2 + 4 + 8 + 4));

    // Offset 3 follows the u8 and u16; the big-endian u32 starts at 19 + 1 + 2 = 22.
    EXPECT_THAT(std::vector<uint8_t>(buffer + 3, buffer + 7), ElementsAre(0x04, 0x03, 0x02, 0x01));
    EXPECT_THAT(std::vector<uint8_t>(buffer + 19 + 3, buffer + 19 + 7), ElementsAre(0x0A, 0x0B, 0x0C, 0x0D));
    // The little-endian float lies at 1+2+4+8 = 15 with its low byte first; the big-endian float
    // lies at 19 + 15 = 34 with its high byte first.
    EXPECT_THAT(std::vector<uint8_t>(buffer + 15, buffer + 19), ElementsAre(0x00, 0x00, 0xC0, 0xBF));
    EXPECT_THAT(std::vector<uint8_t>(buffer + 34, buffer + 38), ElementsAre(0x40, 0x50, 0x00, 0x00));

    const uint8_t* r = buffer;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    r = readU8(r, &u8);
    EXPECT_EQ(u8, 0xA5);
    r = readU16(r, &u16);
    EXPECT_EQ(u16, 0xBEEF);
    r = readU32(r, &u32);
    EXPECT_EQ(u32, 0x01020304u);
    r = readU64(r, &u64);
    EXPECT_EQ(u64, 0x1122334455667788ull);
    r = readF32(r, &f32);
    EXPECT_EQ(f32, -1.5f);
    r = readBeU8(r, &u8);
    EXPECT_EQ(u8, 0x5A);
    r = readBeU16(r, &u16);
    EXPECT_EQ(u16, 0xCAFE);
    r = readBeU32(r, &u32);
    EXPECT_EQ(u32, 0x0A0B0C0Du);
    r = readBeU64(r, &u64);
    EXPECT_EQ(u64, 0x8877665544332211ull);
    r = readBeF32(r, &f32);
    EXPECT_EQ(f32, 3.25f);
    EXPECT_EQ(r, w);
}

TEST(ByteCodecs, UnalignedFieldsAndNanBitPatternsSurvive)
{
    uint8_t buffer[16] = {};
    // A quiet NaN with a payload is compared by its bits, since NaN never equals itself; offsets 1
    // and 7 are unaligned for a 4-byte field.
    const float quietNan = std::bit_cast<float>(0x7FC01234u);
    writeF32(buffer + 1, quietNan);
    writeBeF32(buffer + 7, quietNan);
    float little = 0;
    float big = 0;
    readF32(buffer + 1, &little);
    readBeF32(buffer + 7, &big);
    EXPECT_EQ(std::bit_cast<uint32_t>(little), 0x7FC01234u);
    EXPECT_EQ(std::bit_cast<uint32_t>(big), 0x7FC01234u);
}

TEST(ByteCodecs, StreamsAreLittleEndianLowestByteFirst)
{
    std::stringstream stream;
    putU16Le(stream, 0x0102);
    putU32Le(stream, 0x03040506u);
    putU64Le(stream, 0x0708090A0B0C0D0Eull);
    const std::string bytes = stream.str();
    EXPECT_EQ(bytes, std::string("\x02\x01\x06\x05\x04\x03\x0E\x0D\x0C\x0B\x0A\x09\x08\x07", 14));

    // Skipping the 2-byte u16 makes the reader start at the u32.
    std::istringstream reader(bytes.substr(2));
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    getU32Le(reader, u32);
    getU64Le(reader, u64);
    EXPECT_EQ(u32, 0x03040506u);
    EXPECT_EQ(u64, 0x0708090A0B0C0D0Eull);
    // Once all 12 bytes have been consumed, a further read reports failure.
    EXPECT_FALSE(getU32Le(reader, u32));
}

} // namespace
} // namespace camera_image_core
