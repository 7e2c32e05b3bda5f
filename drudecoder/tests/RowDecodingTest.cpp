// Row decoding from hand-decoded group records: raw, coded and explicit-width groups, the bit
// layout of every packed output type and the treatment of damaged records.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "DecodeRunner.h"
#include "DruFrameBuilder.h"
#include "ReferencePackers.h"
#include "holva_dru.h"

using namespace TestSupport;

namespace {

using Bytes = std::vector<uint8_t>;

// A frame of one plane row per plane whose plane 0 row is `payload`; the other planes code
// mode-1 groups (all samples 0).
Bytes frameWithRow(uint32_t width, uint8_t bits, const Bytes& payload, uint32_t profile = 0)
{
    FrameBuilder builder = FrameBuilder::empty(width, 1, bits);
    builder.header.profile = profile;
    const Bytes zeros((width + 15) / 16, 0x01);
    builder.setPayloads({{{payload}, {zeros}, {zeros}, {zeros}}});
    return builder.build().bytes;
}

struct RowResult {
    int32_t result;
    std::vector<uint16_t> samples;
};

RowResult decodeRow(uint32_t width, uint8_t bits, const Bytes& payload)
{
    const DecodeRun run = decodeFrame(frameWithRow(width, bits, payload), HOLVA_DRU_IMAGE_16BIT);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_OK);
    return {run.decodeResult(), planeRowOf16BitImage(run, 0, 0)};
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint16_t> repeat(uint16_t value, size_t n)
{
    return std::vector<uint16_t>(n, value);
}

const Bytes kSixteenOnes = {0x06, 0x80, 0x00, 0x00, 0x00}; // mode 6 = widths (2, 2); first value z=2 (+1)

Bytes rawGroup8(uint8_t first)
{ // mode 0 and two lists of 8 bytes: samples first, first+1, ...
    Bytes out = {0x00};
    for (int j = 0; j < 16; ++j)
        out.push_back(static_cast<uint8_t>(first + j));
    return out;
}

TEST(GroupCoding, HandDecodedRecords)
{
    std::vector<uint16_t> ramp(16);
    std::iota(ramp.begin(), ramp.end(), uint16_t{40});
    std::vector<uint16_t> rampThenPlusOne = ramp;
    for (int j = 0; j < 16; ++j)
        rampThenPlusOne.push_back(56);
    std::vector<uint16_t> rampThenRepeat = ramp;
    for (int j = 0; j < 16; ++j)
        rampThenRepeat.push_back(55);
    // Mode 255 with widths 3 and 5 and mask 0xAAAA: list 1 (+1 each) feeds the even samples, list 2
    // (+0) the odd ones.
    const Bytes explicitMasked = {0xFF, 0x03, 0x05, 0xAA, 0xAA, 0x49, 0x24, 0x92, 0, 0, 0, 0, 0};
    std::vector<uint16_t> alternating;
    for (uint16_t k = 1; k <= 8; ++k)
        alternating.insert(alternating.end(), {k, k});

    const struct {
        const char* name;
        uint32_t width;
        Bytes payload;
        std::vector<uint16_t> samples;
    } cases[] = {
        {"TwoBitListsDecodeToSixteenOnes", 16, kSixteenOnes, repeat(1, 16)},
        {"RawEightBitGroupIsSeventeenBytes", 16, rawGroup8(40), ramp},
        {"CodedGroupContinuesFromRawSampleFifteen", 32, cat({rawGroup8(40), kSixteenOnes}), rampThenPlusOne},
        {"ModeOneRepeatsThePredictor", 32, cat({rawGroup8(40), {0x01}}), rampThenRepeat},
        {"ExplicitWidthsWithAlternatingMask", 16, explicitMasked, alternating},
        {"ShortLastGroupStillCodesSixteenValues", 20, cat({kSixteenOnes, kSixteenOnes}),
         [] {
             std::vector<uint16_t> s = repeat(1, 16);
             s.insert(s.end(), 4, 2); // four of the second group's sixteen values are used
             return s;
         }()},
    };
    for (const auto& c : cases) {
        const RowResult row = decodeRow(c.width, 8, c.payload);
        EXPECT_EQ(row.result, HOLVA_DRU_OK) << c.name;
        EXPECT_EQ(row.samples, c.samples) << c.name;
    }
}

TEST(GroupCoding, DamagedRecordsAreDecodedAndReported)
{
    std::vector<uint16_t> ramp(16);
    std::iota(ramp.begin(), ramp.end(), uint16_t{40});
    auto then = [](std::vector<uint16_t> head, uint16_t value) {
        head.insert(head.end(), 16, value);
        return head;
    };
    const struct {
        const char* name;
        uint32_t width;
        Bytes payload;
        std::vector<uint16_t> samples;
    } cases[] = {
        // Mode 56 is above the highest ordinary mode for 8 bits: a one-byte record whose samples
        // repeat the predictor; the next group follows directly.
        {"InvalidModeRepeatsThePredictor", 48, cat({rawGroup8(40), {56}, kSixteenOnes}), then(then(ramp, 55), 56)},
        {"SpareByteAfterTheLastGroup", 16, cat({rawGroup8(40), {0x00}}), ramp},
        // The second group's mode is the next chunk's "R", an invalid mode for 8 bits.
        {"GroupsNeedMoreBytesThanTheChunk", 32, kSixteenOnes, repeat(1, 32)},
        // Mask 0xFE00 takes seven values from list 1 (+1 each) and nine from list 2 (+2 each),
        // whose ninth reads as 0.
        {"MaskWithSevenBits",
         16,
         {0xFF, 0x02, 0x04, 0xFE, 0x00, 0xAA, 0xAA, 0x44, 0x44, 0x44, 0x44},
         {1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 15, 17, 19, 21, 23, 23}},
        // Mask 0xFF80 takes nine values from list 1 (+2 each), whose ninth reads as 0.
        {"MaskWithNineBits",
         16,
         {0xFF, 0x04, 0x02, 0xFF, 0x80, 0x44, 0x44, 0x44, 0x44, 0xAA, 0xAA},
         {2, 4, 6, 8, 10, 12, 14, 16, 16, 17, 18, 19, 20, 21, 22, 23}},
        // Widths 20 and 18 have no unpacking routine: their 38 list bytes are skipped, the values
        // read as 0, and the following group decodes normally.
        {"ExplicitWidthsAboveSeventeen", 32, cat({{0xFF, 20, 18, 0xFF, 0x00}, Bytes(38, 0xA5), kSixteenOnes}),
         then(repeat(0, 16), 1)},
    };
    for (const auto& c : cases) {
        const RowResult row = decodeRow(c.width, 8, c.payload);
        EXPECT_EQ(row.result, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM) << c.name;
        EXPECT_EQ(row.samples, c.samples) << c.name;
    }
}

TEST(GroupCoding, SeventeenBitListsInSixteenBitOutput)
{
    // Width 17 values only occur for 16-bit planes. z = 0x10001 stands for a difference of
    // -0x8001, which is 0x7FFF modulo 2^16 when the value is kept whole (16-bit output).
    Bytes payload = {171}; // mode 171 = widths (17, 17)
    Bytes lists;
    {
        BitWriter writer(lists);
        writer.put(0x10001, 17);
        for (int k = 1; k < 16; ++k)
            writer.put(0, 17);
    }
    payload.insert(payload.end(), lists.begin(), lists.end());
    const RowResult row = decodeRow(16, 16, payload);
    EXPECT_EQ(row.result, HOLVA_DRU_OK);
    EXPECT_EQ(row.samples, repeat(0x7FFF, 16));
}

// Hand-packed rows of the packed output types, on a plane width of 4 (image width 8) or 2.
TEST(OutputLayouts, Packed12MsbFirstWordsPairOrder)
{
    // Plane 0 sample 0 = 0xABC and plane 1 sample 0 = 0x123, everything else 0.
    FrameBuilder builder = FrameBuilder::empty(4, 1, 12);
    auto rowOf = [](uint16_t first) {
        std::vector<uint16_t> s = {first, 0, 0, 0};
        return encodePlaneRow(s.data(), 4, 12);
    };
    for (uint32_t profile : {0u, 0x48565330u}) {
        builder.header.profile = profile;
        builder.setPayloads({{{rowOf(0xABC)}, {rowOf(0x123)}, {rowOf(0)}, {rowOf(0)}}});
        const DecodeRun run = decodeFrame(builder.build().bytes, HOLVA_DRU_IMAGE_PACKED12);
        ASSERT_EQ(run.decodeResult(), HOLVA_DRU_OK);
        const Bytes firstWord(run.image.begin(), run.image.begin() + 4);
        if (profile == 0)
            EXPECT_EQ(firstWord, (Bytes{0x00, 0xBC, 0x3A, 0x12})); // 0x123ABC00: B in bits 31-20, A in 19-8
        else
            EXPECT_EQ(firstWord, (Bytes{0x00, 0x23, 0xC1, 0xAB})); // "HVS0": 0xABC12300, A first
    }
}

TEST(OutputLayouts, TenBitThreeInThirtyTwoPadsRowsToWords)
{
    FrameBuilder builder = FrameBuilder::empty(2, 1, 10);
    auto rowOf = [](uint16_t a, uint16_t b) {
        std::vector<uint16_t> s = {a, b};
        return encodePlaneRow(s.data(), 2, 10);
    };
    // Image row 0 = 0x101, 0x202, 0x303, 0x3FF; row 1 = 1, 2, 3, 4.
    builder.setPayloads({{{rowOf(0x101, 0x303)}, {rowOf(0x202, 0x3FF)}, {rowOf(1, 3)}, {rowOf(2, 4)}}});
    const DecodeRun run = decodeFrame(builder.build().bytes, HOLVA_DRU_IMAGE_10BIT_3IN32);
    ASSERT_EQ(run.decodeResult(), HOLVA_DRU_OK);
    ASSERT_EQ(run.image.size(), 16u); // two rows of 8 bytes
    auto word = [&](size_t i) {
        return uint32_t(run.image[4 * i]) | uint32_t(run.image[4 * i + 1]) << 8 | uint32_t(run.image[4 * i + 2]) << 16 |
               uint32_t(run.image[4 * i + 3]) << 24;
    };
    EXPECT_EQ(word(0), (0x101u << 2) | (0x202u << 12) | (0x303u << 22));
    EXPECT_EQ(word(1), 0x3FFu << 2); // sample 3 in bits 2-11, zeros above
    EXPECT_EQ(word(2), (1u << 2) | (2u << 12) | (3u << 22));
    EXPECT_EQ(word(3), 4u << 2);
}

TEST(OutputLayouts, BottomUpTypesWriteImageRowZeroLast)
{
    const Planes planes = makePlanes(4, 2, 12, 9);
    const Bytes frame = FrameBuilder::fromPlanes(planes, 12).build().bytes;
    for (uint32_t type : {HOLVA_DRU_IMAGE_12BIT_IN_16, HOLVA_DRU_IMAGE_14BIT_IN_16}) {
        const DecodeRun run = decodeFrame(frame, type);
        ASSERT_EQ(run.decodeResult(), HOLVA_DRU_OK);
        const size_t lastRow = run.image.size() - 16;
        EXPECT_EQ(run.image[lastRow] | run.image[lastRow + 1] << 8, planes[0].at(0, 0)) << "type " << type;
        EXPECT_EQ(run.image[lastRow + 2] | run.image[lastRow + 3] << 8, planes[1].at(0, 0)) << "type " << type;
    }
}

TEST(OutputLayouts, SamplesAboveTheDepthAreMaskedToThePackingWidth)
{
    // An 8-bit frame whose rows (explicit widths) code full 16-bit samples, as a damaged or foreign
    // stream may: every packing keeps only its own bits, so neighbours and following rows are intact.
    Planes planes = makePlanes(8, 3, 8, 21);
    for (Plane& plane : planes)
        for (uint16_t& s : plane.samples)
            s = static_cast<uint16_t>(s * 61 + 0xF000);
    FrameBuilder builder = FrameBuilder::fromPlanes(planes, 16, 0, {GroupCoding::Explicit, true});
    for (ComponentRecord& record : builder.records)
        record.bits = 8;
    const Bytes frame = builder.build().bytes;
    for (uint32_t type = 0; type < 12; ++type) {
        const DecodeRun run = decodeFrame(frame, type, 3, true);
        EXPECT_EQ(run.decodeResult(), HOLVA_DRU_OK) << "type " << type;
        EXPECT_EQ(run.image, referenceImage(type, false, planes)) << "type " << type;
    }
}

} // namespace
