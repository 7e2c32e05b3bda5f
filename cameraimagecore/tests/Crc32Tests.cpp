/*
 * Checks the CRC-32 helpers against the standard check value and a bit-by-bit reference, then the
 * store and verify forms, which cover a record from a given 32-bit word to its end and keep the
 * CRC in another word. The buffer and stream forms are compared with each other. Each form is also
 * driven with sizes and word indices that reach outside the record; there it must return 0 or
 * false and leave the bytes as they were.
 */
#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

// The standard CRC-32 check input; its CRC is 0xCBF43926.
const std::string kCheckInput = "123456789";

std::vector<uint8_t> sampleRecord(size_t size)
{
    std::vector<uint8_t> record(size);
    for (size_t i = 0; i < size; ++i) {
        // The uint8_t cast keeps (i * 37 + 11) mod 256, so byte 0 is 11 and byte 1 is 48, and
        // every run sees the same record.
        record[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return record;
}

TEST(Crc32, StandardCheckValueAndTable)
{
    EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>(kCheckInput.data()), kCheckInput.size()), 0xCBF43926u);
    // An empty input gives 0 because the all-ones start and the final inversion cancel.
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    EXPECT_EQ(crc32Table[0], 0u);
    EXPECT_EQ(crc32Table[1], 0x77073096u);
    EXPECT_EQ(crc32Table[255], 0x2D02EF8Du);

    std::istringstream stream(kCheckInput);
    EXPECT_EQ(crc32Stream(stream, kCheckInput.size()), 0xCBF43926u);
    // The previous call read the stream to its end, and a length of 0 reads nothing, so the result
    // is still the CRC of nothing.
    EXPECT_EQ(crc32Stream(stream, 0), 0u);
}

// The CRC bit by bit, as the polynomial defines it: the oracle of the table-driven code.
uint32_t bitwiseCrc32(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Reflected form: the low bit shifts out, and when it was 1 the reversed polynomial
            // 0xEDB88320 is XORed in.
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

TEST(Crc32, EveryLengthAndAlignmentMatchesTheBitwiseCrc)
{
    std::vector<uint8_t> bytes(4096 + 8);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        // A fixed-seed linear congruential generator; only the top byte of each state is kept,
        // because its low bits repeat quickly.
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    // Offsets 0 to 7 and lengths 1 to 80 put the start and end of the input at every alignment, so
    // any head or tail path of the table-driven code is reached.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 1; length <= 80; ++length) {
            ASSERT_EQ(crc32(bytes.data() + offset, length), bitwiseCrc32(bytes.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
        ASSERT_EQ(crc32(bytes.data() + offset, 4096), bitwiseCrc32(bytes.data() + offset, 4096)) << offset;
    }
}

TEST(Crc32, StoreThenVerifyCoversTheBytesFromTheFirstWord)
{
    for (const auto& [fromWord, atWord] : {std::pair<size_t, size_t>{4, 3}, {3, 2}}) {
        SCOPED_TRACE(fromWord);
        std::vector<uint8_t> record = sampleRecord(40);
        const uint32_t crc = storeCrc32(record.data(), record.size(), fromWord, atWord);
        // 4 * fromWord turns a word index into a byte offset; fromWord 4 covers bytes 16 to 39 of
        // the 40.
        EXPECT_EQ(crc, crc32(record.data() + 4 * fromWord, record.size() - 4 * fromWord));
        uint32_t stored = 0;
        readU32(record.data() + 4 * atWord, &stored);
        EXPECT_EQ(stored, crc);
        EXPECT_TRUE(verifyCrc32(record.data(), record.size(), fromWord, atWord));

        record[0] ^= 0xFF; // before the covered range and not the CRC word
        EXPECT_TRUE(verifyCrc32(record.data(), record.size(), fromWord, atWord));
        // A single flipped bit in the first covered byte must fail, and it is flipped back so that
        // the next check tests only the last byte.
        record[4 * fromWord] ^= 0x01;
        EXPECT_FALSE(verifyCrc32(record.data(), record.size(), fromWord, atWord));
        record[4 * fromWord] ^= 0x01;
        record.back() ^= 0x80;
        EXPECT_FALSE(verifyCrc32(record.data(), record.size(), fromWord, atWord));
    }
}

TEST(Crc32, StoringTheCrcOutsideTheCoveredBytesDoesNotChangeIt)
{
    std::vector<uint8_t> record = sampleRecord(24);
    const uint32_t first = storeCrc32(record.data(), record.size(), 4, 3);
    // Word 3, bytes 12 to 15, lies before the covered bytes 16 to 23, so writing the CRC does not
    // change what it is computed over.
    EXPECT_EQ(storeCrc32(record.data(), record.size(), 4, 3), first);
}

TEST(Crc32, StoreAndVerifyNeverTouchBytesOutsideTheBuffer)
{
    const struct {
        const char* behaviour;
        size_t size;
        size_t fromWord;
        size_t atWord;
    } cases[] = {
        {"CRC word past the end", 16, 1, 4},
        {"CRC word straddling the end", 18, 1, 4},
        {"covered range starting past the end", 16, 5, 0},
        {"word indices that overflow when scaled", 16, SIZE_MAX / 2, SIZE_MAX / 2},
        {"empty buffer", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Exactly sized on the heap: any access outside it is caught.
        std::vector<uint8_t> buffer = sampleRecord(c.size);
        const std::vector<uint8_t> before = buffer;
        // Each case must return 0, write nothing and fail verification; with SIZE_MAX / 2, 4 *
        // index wraps in size_t, so the bounds test must hold even after that wrap.
        EXPECT_EQ(storeCrc32(buffer.data(), buffer.size(), c.fromWord, c.atWord), 0u);
        EXPECT_EQ(buffer, before);
        EXPECT_FALSE(verifyCrc32(buffer.data(), buffer.size(), c.fromWord, c.atWord));
    }
    // The covered range may be empty: the CRC of nothing is 0.
    std::vector<uint8_t> header = sampleRecord(16);
    // Words from 4 on start at byte 16, which is the end of a 16-byte buffer, so the stored CRC is
    // 0 and it verifies.
    EXPECT_EQ(storeCrc32(header.data(), header.size(), 4, 3), 0u);
    EXPECT_TRUE(verifyCrc32(header.data(), header.size(), 4, 3));
}

TEST(Crc32, StreamFormsMatchTheBufferFormsAndRestorePositions)
{
    const std::vector<uint8_t> record = sampleRecord(40);
    std::stringstream stream(std::string(record.begin(), record.end()));
    // The get and put positions are set apart so that the checks below show each one is restored
    // on its own.
    stream.seekg(5);
    stream.seekp(9);

    const uint32_t crc = storeCrc32Stream(stream, record.size(), 4, 3);
    // Word 4 onward of a 40-byte record is bytes 16 to 39, 24 bytes.
    EXPECT_EQ(crc, crc32(record.data() + 16, 24));
    EXPECT_EQ(stream.tellg(), 5);
    EXPECT_EQ(stream.tellp(), 9);
    EXPECT_TRUE(verifyCrc32Stream(stream, record.size(), 4, 3));
    EXPECT_EQ(stream.tellg(), 5);

    const std::string contents = stream.str();
    std::vector<uint8_t> written(contents.begin(), contents.end());
    EXPECT_TRUE(verifyCrc32(written.data(), written.size(), 4, 3));

    // Byte 30 lies inside the covered bytes 16 to 39, so this flip must fail verification.
    written[30] ^= 0x10;
    std::stringstream corrupted(std::string(written.begin(), written.end()));
    EXPECT_FALSE(verifyCrc32Stream(corrupted, written.size(), 4, 3));
}

TEST(Crc32, StreamShorterThanTheRecordFailsWithoutWriting)
{
    const std::vector<uint8_t> record = sampleRecord(20);
    const std::string original(record.begin(), record.end());
    std::stringstream stream(original);
    // The stream holds 20 bytes but the call is told 40, so it must set failbit and leave the
    // contents untouched.
    storeCrc32Stream(stream, 40, 4, 3);
    EXPECT_TRUE(stream.fail());
    EXPECT_EQ(stream.str(), original);

    std::stringstream reader(original);
    EXPECT_FALSE(verifyCrc32Stream(reader, 40, 4, 3));
    EXPECT_TRUE(reader.fail());
}

} // namespace
} // namespace camera_image_core
