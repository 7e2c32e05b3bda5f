// The longest DRU frame of an image size, against frames the decoder's test encoder writes with
// every group in its longest record: the bound is their size exactly, and the decoder decodes them.
// The image size read from a frame's header is the encoder's.
#include "../DruFrameBound.h"
#include "DecodeRunner.h"
#include "DruFrameBuilder.h"
#include "ReferencePackers.h"
#include "holva_dru.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace TestSupport;

TEST(DruFrameBoundTest, IsTheSizeOfAFrameOfLongestGroupsWhichDecodes)
{
    struct Case {
        uint32_t planeWidth;
        uint32_t planeHeight;
        uint8_t bits;
        uint8_t layout;
    };
    const Case cases[] = {
        {256, 64, 12, 0}, // the 512 x 128 frame whose table and mode-255 codings were refused
        {1, 1, 8, 0},     // one padded group
        {17, 3, 16, 1},   // a second group of one sample, rows interleaved
        {20, 6, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.planeWidth) + " x " + std::to_string(c.planeHeight) + ", " +
                     std::to_string(c.bits) + " bits");
        const Planes planes = makePlanes(c.planeWidth, c.planeHeight, c.bits, 11);
        const std::vector<uint8_t> frame =
            FrameBuilder::fromPlanes(planes, c.bits, c.layout, {GroupCoding::Widest}).build().bytes;
        EXPECT_EQ(frame.size(), Examples::largestDruFrameBytes(2 * c.planeWidth, 2 * c.planeHeight));
        const std::optional<Examples::DruImageSize> size = Examples::druImageSize(frame.data(), frame.size());
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 2 * c.planeWidth);
        EXPECT_EQ(size->height, 2 * c.planeHeight);
        EXPECT_FALSE(Examples::druImageSize(frame.data(), Examples::kDruHeaderBytes - 1));
        const DecodeRun run = decodeFrame(frame, HOLVA_DRU_IMAGE_16BIT);
        EXPECT_EQ(run.contextResult, HOLVA_DRU_OK);
        EXPECT_EQ(run.decodeResult(), HOLVA_DRU_OK);
        EXPECT_TRUE(run.image == referenceImage(HOLVA_DRU_IMAGE_16BIT, false, planes));
    }
    // The frames of the report: every group in the widest table mode (13, 13) or in mode 255 with
    // widths (17, 17), both longer than the all-raw frame of 104501 bytes.
    EXPECT_GE(Examples::largestDruFrameBytes(512, 128), 153653u);
    EXPECT_EQ(Examples::largestDruFrameBytes(512, 128), 157749u);
}

} // namespace
