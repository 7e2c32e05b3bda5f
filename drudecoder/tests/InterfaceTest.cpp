// The flat interface: result texts, version words, output sizes, 16-bit counterparts, argument
// checks and the split of an image into row parts.
#include <gtest/gtest.h>

#include <algorithm>

#include "DecodeRunner.h"
#include "DruFrameBuilder.h"
#include "holva_dru.h"

using namespace TestSupport;

namespace {

// Codes with their own text map to it; 103, 300, -1 and 1 all give "Unknown error", so the table
// checks the fallback as well as the mapping.
TEST(DecoderInterface, ResultTexts)
{
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "Success"},
        {101, "File is not Holva DRU"},
        {102, "Holva DRU bitstream version is too high"},
        {103, "Unknown error"},
        {104, "Holva DRU bitstream is invalid"},
        {105, "Holva DRU bitstream is corrupted"},
        {106, "Holva DRU bitstream version is too low"},
        {201, "Invalid arguments"},
        {202, "Provided buffer is too small"},
        {203, "Provided file is not supported by this version of the Holva DRU SDK"},
        {204, "Headers of the provided file could not be understood by Holva DRU SDK"},
        {205, "Out of memory"},
        {300, "Unknown error"},
        {301, "CUDA device is invalid"},
        {302, "CUDA parameter buffer is invalid"},
        {401, "Metal device is invalid"},
        {402, "Metal GPU is not supported"},
        {-1, "Unknown error"},
        {1, "Unknown error"},
    };
    // EXPECT_STREQ does not stop at a mismatch, so every row runs, and the streamed code names the
    // failing one.
    for (const auto& c : cases)
        EXPECT_STREQ(holva_dru_strerror(c.code), c.text) << "code " << c.code;
}

// Both words are fixed; the same version word reappears as the upper 32 bits of the detail code
// checked in DecodeArgumentChecksInOrder.
TEST(DecoderInterface, VersionAndFeatureWords)
{
    EXPECT_EQ(holva_dru_get_version(), 0x00050200u);
    EXPECT_EQ(holva_dru_get_feature_flags(), 0u);
}

// Each row pairs the byte count for a type and size with that type's 16-bit counterpart; type 7
// rounds each row up to whole 4-byte words of three samples, so width 5 needs 2 words (8 bytes)
// and two rows need 16, while width 8 needs 3 words, 36 bytes for three rows.
TEST(DecoderInterface, OutputSizesAndCounterparts)
{
    const struct {
        uint32_t type;
        uint32_t width;
        uint32_t height;
        uint64_t bytes;
        uint32_t counterpart;
    } cases[] = {
        {0, 8, 2, 24, 5},
        {1, 8, 2, 24, 4},
        {2, 8, 2, 26, 4},
        {3, 8, 2, 32, 3},
        {4, 8, 2, 32, 4},
        {5, 8, 2, 32, 4},
        {6, 8, 2, 24, 4},
        {7, 5, 2, 16, 4},
        {7, 8, 3, 36, 4},
        {8, 8, 2, 16, 4},
        {9, 8, 2, 32, 4},
        {10, 8, 2, 20, 4},
        {11, 8, 2, 32, 4},
        // Widths the decoder refuses for packed types: a partly filled last byte counts whole.
        {0, 3, 3, 14, 5},
        {0, 1, 1, 2, 5},
        {2, 1, 1, 2, 4},
        {2, 8, 1, 13, 4},
        {6, 1, 1, 2, 4},
        {10, 3, 1, 4, 4},
        {10, 1, 3, 4, 4},
        {12, 8, 2, 0, 0xFFFFFFFF},
        {0xFFFFFFFF, 1, 1, 0, 0xFFFFFFFF},
    };
    // Size and counterpart are checked on the same row, so an out-of-range type must give both 0
    // bytes and 0xFFFFFFFF.
    for (const auto& c : cases) {
        EXPECT_EQ(holva_dru_decode_sizeof_output_buffer(c.type, c.width, c.height), c.bytes) << "type " << c.type;
        EXPECT_EQ(holva_dru_native_image_type_to_16bit(c.type), c.counterpart) << "type " << c.type;
    }
}

TEST(DecoderInterface, OutputSizesAreComputedIn64Bits)
{
    // 65536 x 65536 16-bit samples are 8 GiB; 32-bit arithmetic would give 0.
    EXPECT_EQ(holva_dru_decode_sizeof_output_buffer(3, 65536, 65536), uint64_t{1} << 33);
    // 0xFFFFFFFF is 3 × 0x55555555, so a row of that width fills exactly 0x55555555 words of 4
    // bytes.
    EXPECT_EQ(holva_dru_decode_sizeof_output_buffer(7, 0xFFFFFFFF, 1), 4 * uint64_t{0x55555555});
    // Type 3 takes 2 bytes per sample: 0xFFFFFFFF samples × 2 rows × 2 bytes, past the 32-bit
    // range.
    EXPECT_EQ(holva_dru_decode_sizeof_output_buffer(3, 0xFFFFFFFF, 2), 4 * 0xFFFFFFFFull);
    // 0xFFFFFFFF squared is already close to 2^64, and at 1.5 bytes a sample the product exceeds
    // it.
    EXPECT_EQ(holva_dru_decode_sizeof_output_buffer(0, 0xFFFFFFFF, 0xFFFFFFFF), UINT64_MAX); // does not fit: saturated
}

// Each test gets a context over a 12-bit frame for 16-bit output in 7 parts; if SetUp's ASSERT
// fails, ctx stays null and TearDown passes null to destroy, which DestroyIgnoresNull covers.
class DecoderCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Planes of 8 by 5 samples, giving the 16 by 10 image checked below.
        frame = FrameBuilder::fromPlanes(makePlanes(8, 5, 12, 1), 12).build().bytes;
        ASSERT_EQ(holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, 7), HOLVA_DRU_OK);
    }
    void TearDown() override { holva_dru_decode_destroy(ctx); }

    std::vector<uint8_t> frame;
    holva_dru_decode_ctx* ctx = nullptr;
};

TEST_F(DecoderCalls, ImageSizeIsTwiceThePlaneSize)
{
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_EQ(holva_dru_decode_image_size(ctx, &width, &height), HOLVA_DRU_OK);
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(height, 10u);
    // Each null pointer is refused on its own, with the other two arguments valid.
    EXPECT_EQ(holva_dru_decode_image_size(nullptr, &width, &height), HOLVA_DRU_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(holva_dru_decode_image_size(ctx, nullptr, &height), HOLVA_DRU_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(holva_dru_decode_image_size(ctx, &width, nullptr), HOLVA_DRU_ERROR_INVALID_ARGUMENTS);
}

TEST_F(DecoderCalls, DecodeArgumentChecksInOrder)
{
    // Type 3 at 16 by 10 needs 320 bytes, 2 per sample; one byte fewer is the short case below.
    std::vector<uint8_t> out(holva_dru_decode_sizeof_output_buffer(3, 16, 10));
    EXPECT_EQ(holva_dru_decode_do(nullptr, out.data(), out.size(), 0), HOLVA_DRU_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(holva_dru_decode_do(ctx, nullptr, out.size(), 0), HOLVA_DRU_ERROR_INVALID_ARGUMENTS);
    // A short buffer is reported before a bad part index, with its detail.
    EXPECT_EQ(holva_dru_decode_do(ctx, out.data(), out.size() - 1, 99), HOLVA_DRU_ERROR_BUFFER_TOO_SMALL);
    EXPECT_EQ(holva_dru_error_detail_code(), 0x000502000003025Full); // area 3, number 607
    // With 7 parts the valid indices are 0 to 6, so 7 is out of range while 6 decodes.
    EXPECT_EQ(holva_dru_decode_do(ctx, out.data(), out.size(), 7), HOLVA_DRU_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(holva_dru_decode_do(ctx, out.data(), out.size(), 6), HOLVA_DRU_OK);
    // A success leaves the last failure's detail in place.
    EXPECT_EQ(holva_dru_error_detail_code(), 0x000502000003025Full);
}

TEST(DecoderInterface, DestroyIgnoresNull)
{
    holva_dru_decode_destroy(nullptr);
}

// Which image rows each part writes, seen through the output: every part is decoded alone into a
// buffer of 0xEE bytes (no 12-bit sample is 0xEEEE).
std::vector<std::vector<uint32_t>> rowsWrittenPerPart(uint32_t planeHeight, uint32_t parts)
{
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(4, planeHeight, 12, 2), 12).build().bytes;
    holva_dru_decode_ctx* ctx = nullptr;
    EXPECT_EQ(holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, parts), HOLVA_DRU_OK);
    const uint64_t rowBytes = 8 * 2;
    std::vector<std::vector<uint32_t>> written(parts);
    for (uint32_t part = 0; part < parts; ++part) {
        // A fresh buffer per part keeps rows from earlier parts out of the count.
        std::vector<uint8_t> out(rowBytes * 2 * planeHeight, 0xEE);
        EXPECT_EQ(holva_dru_decode_do(ctx, out.data(), out.size(), part), HOLVA_DRU_OK);
        // Image height is twice the plane height, and each image row is 8 samples of 2 bytes.
        for (uint32_t row = 0; row < 2 * planeHeight; ++row) {
            const uint8_t* bytes = out.data() + row * rowBytes;
            const bool untouched = std::all_of(bytes, bytes + rowBytes, [](uint8_t b) { return b == 0xEE; });
            if (!untouched)
                written[part].push_back(row);
        }
    }
    holva_dru_decode_destroy(ctx);
    return written;
}

// 10 rows over 7 parts: 10 = 7 + 3, so the first three parts take two rows and the other four one
// each.
TEST(DecoderParts, TenRowsInSevenParts)
{
    const std::vector<std::vector<uint32_t>> expected = {{0, 1}, {2, 3}, {4, 5}, {6}, {7}, {8}, {9}};
    EXPECT_EQ(rowsWrittenPerPart(5, 7), expected);
}

// 4 image rows over 6 parts: parts 4 and 5 get no rows yet still return OK.
TEST(DecoderParts, SurplusPartsWriteNothing)
{
    const std::vector<std::vector<uint32_t>> expected = {{0}, {1}, {2}, {3}, {}, {}};
    EXPECT_EQ(rowsWrittenPerPart(2, 6), expected);
}

} // namespace
