/*
 * Tests for computeRawRowPitch and computeRawFrameSize, which size a RAW picture from its
 * descriptor's stored width and height, its essence coding and its bit packing. Each case builds a
 * descriptor with rawDescriptor and runs the call inside thrownFailure, so success and refusal are
 * both compared as a Failure value. When the packing is the unpacked 16-bit type, the row pitch is
 * two bytes per pixel and the coding is not read. Otherwise the coding gives 12 or 13 bits per
 * pixel, and the row must hold a whole number of bytes. The frame size is the height times that
 * row, and both results must fit in 32 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/RawPictureSize.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace QuorImageSdk::Metadata;
using TestSupport::Failure;
using TestSupport::thrownFailure;

// A RAW descriptor with the given stored size; a null coding or packing leaves it out.
QuorImageSdk::SharedPtr<IMetaElement> rawDescriptor(uint32_t width, uint32_t height, const char* coding,
                                                    const char* packing = nullptr)
{
    // The tag also names the element in the missing-coding message tested below.
    auto descriptor = createMetaElement(metaTagQuorRawPictureTrackDescriptor());
    descriptor->setPropertyAs(metaKeyStoredWidth(), width);
    descriptor->setPropertyAs(metaKeyStoredHeight(), height);
    if (coding) {
        descriptor->setPropertyAs(metaKeyPictureEssenceCoding(), coding);
    }
    if (packing) {
        descriptor->setPropertyAs(metaKeyBitPackingType(), packing);
    }
    return descriptor;
}

constexpr const char* k12bit = "QUORRAW Picture Coding 12bit";
constexpr const char* k12bitReverse = "QUORRAW Picture Coding 12bit reverse";
constexpr const char* k13bit = "QUORRAW Picture Coding 13bit";
constexpr const char* kUnpacked = "Unpacked LSB 16bit";

// A case expects either a byte count, or a failure and 0 bytes.
struct RowCase {
    const char* behaviour;
    uint32_t width;
    const char* coding;
    const char* packing;
    uint32_t bytes;
    Failure failure;
};

TEST(RawPictureSize, RowPitchFollowsTheCodingOrTheUnpackedPacking)
{
    // 4000·12/8 = 6000 and 4000·13/8 = 6500, while unpacked rows are 4001·2 = 8002. 4001·13 =
    // 52013 bits is not a multiple of 8. Unpacked 0xFFFFFFFF·2 = 8589934590 and 0x80000000·2 =
    // 2^32 are too big. 0x20000001·16 bits overflows 32 bits, yet the expected 0x40000002 bytes
    // shows the count is not wrapped. A missing coding is reported only because no packing is set
    // either.
    const RowCase cases[] = {
        {"12-bit coding", 4000, k12bit, nullptr, 6000, {}},
        {"reverse 12-bit coding", 4000, k12bitReverse, nullptr, 6000, {}},
        {"13-bit coding", 4000, k13bit, nullptr, 6500, {}},
        {"packed packing still reads the coding", 4000, k12bit, "Packed", 6000, {}},
        {"unpacked packing gives 2 bytes per pixel", 4001, k13bit, kUnpacked, 8002, {}},
        {"unpacked packing does not read the coding", 4001, "not a coding", kUnpacked, 8002, {}},
        {"13-bit row not a whole number of bytes",
         4001,
         k13bit,
         nullptr,
         0,
         {7, "QUORRAW picture 'storedWidth ('4001') x bitsPerPixel (13)' must be a multiple of '8' bits."}},
        {"12-bit row not a whole number of bytes",
         4001,
         k12bit,
         "Packed",
         0,
         {7, "QUORRAW picture 'storedWidth ('4001') x bitsPerPixel (12)' must be a multiple of '8' bits."}},
        {"coding outside the table",
         4000,
         "QUORRAW Picture Coding 14bit",
         nullptr,
         0,
         {6, "Unsupported QUORRAW picture essence coding: QUORRAW Picture Coding 14bit."}},
        {"no coding and no packing",
         4000,
         nullptr,
         nullptr,
         0,
         {1, "Element 'quorRawPictureTrackDescriptor' doesn't have 'pictureEssenceCoding' property value set."}},
        {"widest row that fits 32 bits",
         0xFFFFFFFF,
         k12bitReverse,
         kUnpacked,
         0,
         {7, "QUORRAW picture row of '8589934590' bytes does not fit in 32 bits."}},
        {"row of exactly 2^32 bytes, 0 if wrapped",
         0x80000000,
         k12bit,
         kUnpacked,
         0,
         {7, "QUORRAW picture row of '4294967296' bytes does not fit in 32 bits."}},
        {"16-bit width whose bit count wraps in 32 bits", 0x20000001, k12bit, kUnpacked, 0x40000002, {}},
    };
    for (const RowCase& c : cases) {
        // Labels any failing expectation with the case's description.
        SCOPED_TRACE(c.behaviour);
        const auto descriptor = rawDescriptor(c.width, 1, c.coding, c.packing);
        // Starting at 0 means a throwing call leaves the 0 that refused cases expect.
        uint32_t bytes = 0;
        EXPECT_EQ(thrownFailure([&] { bytes = computeRawRowPitch(*descriptor); }), c.failure);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(RawPictureSize, AnUncastablePackingCountsAsAbsent)
{
    auto descriptor = rawDescriptor(4000, 1, k12bit);
    // A numeric packing is ignored, so the 12-bit coding gives 4000·12/8 = 6000.
    descriptor->setPropertyAs(metaKeyBitPackingType(), 16u);
    EXPECT_EQ(computeRawRowPitch(*descriptor), 6000u);
}

TEST(RawPictureSize, FrameSizeIsHeightTimesRowAndRefusedBeyond32Bits)
{
    // 4000·12/8 = 6000 bytes per row, times 2000 rows is 12000000.
    EXPECT_EQ(computeRawFrameSize(*rawDescriptor(4000, 2000, k12bit)), 12000000u);
    // 60000 bytes per row: 71582 rows fit in 32 bits, 71583 rows do not.
    EXPECT_EQ(computeRawFrameSize(*rawDescriptor(40000, 71582, k12bit)), 4294920000u);
    // 71583·60000 = 4294980000 exceeds 4294967295, the 32-bit maximum.
    EXPECT_EQ(thrownFailure([] { computeRawFrameSize(*rawDescriptor(40000, 71583, k12bit)); }),
              (Failure{7, "QUORRAW picture frame of '4294980000' bytes does not fit in 32 bits."}));
    // A refused row width is reported unchanged through the frame size.
    EXPECT_EQ(
        thrownFailure([] { computeRawFrameSize(*rawDescriptor(4001, 10, k13bit)); }),
        (Failure{7, "QUORRAW picture 'storedWidth ('4001') x bitsPerPixel (13)' must be a multiple of '8' bits."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
