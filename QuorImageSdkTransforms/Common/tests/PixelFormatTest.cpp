/*
 * Checks the pixel-format queries on descriptors that carry only a pixel format and a stored size,
 * 1920 x 1080 by default. A table kept apart from the implementation fixes, for each of eleven
 * format strings, a single plane, its channel count, its bits per sample and its colour filter
 * pattern. Plane pitch is width x channels x bytes per sample, rounded up to a multiple of the
 * alignment when one is given, and refused when it needs more than 32 bits. Plane and buffer sizes
 * are pitch times height in 64 bits. Unknown formats are refused with code 6 by every query, and a
 * missing property surfaces as the typed-access failure with code 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace QuorImageSdk::Metadata;
using TestSupport::Failure;
using TestSupport::thrownFailure;

// Builds a descriptor with just the three properties these queries read; each call returns a new
// element, so removing a property later touches only that test's copy.
QuorImageSdk::SharedPtr<IMetaElement> pictureDescriptor(const char* pixelFormat, uint32_t width = 1920,
                                                        uint32_t height = 1080)
{
    auto descriptor = createMetaElement(metaTagUncompressedPictureTrackDescriptor());
    descriptor->setPropertyAs(metaKeyPixelFormat(), pixelFormat);
    descriptor->setPropertyAs(metaKeyStoredWidth(), width);
    descriptor->setPropertyAs(metaKeyStoredHeight(), height);
    return descriptor;
}

// Expected answers for one format; pattern holds the CfaPattern value as an int so that -1 can
// mark formats without one.
struct FormatCase {
    const char* format;
    uint32_t channels;
    uint32_t bitsPerSample;
    int pattern; // -1: the format has none
};

// Written out apart from the implementation's own table.
const FormatCase kFormats[] = {
    {"bayer/grbg/ushort", 1, 16, 0},          {"bayer/gbrg/ushort", 1, 16, 1},
    {"bayer/rggb/ushort", 1, 16, 2},          {"bayer/bggr/ushort", 1, 16, 3},
    {"monochrome/ushort", 1, 16, 4},          {"monochrome/float", 1, 32, 4},
    {"rgb/ushort/interleaved", 3, 16, -1},    {"rgb/float/interleaved", 3, 32, -1},
    {"rgba/ushort/interleaved", 4, 16, -1},   {"rgba/float/interleaved", 4, 32, -1},
    {"aycbcr/ushort/interleaved", 4, 16, -1},
};

TEST(PixelFormat, EveryFormatHasOnePlaneItsChannelsBitsAndPattern)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.format);
        const auto descriptor = pictureDescriptor(c.format);
        // Each listed format is single-plane, so the plane count is 1 throughout.
        EXPECT_EQ(getPixelFormatPlaneCount(*descriptor), 1u);
        EXPECT_EQ(getPixelFormatChannelCount(*descriptor), c.channels);
        EXPECT_EQ(getPixelFormatBitsPerSample(*descriptor), c.bitsPerSample);
        // Colour formats have no pattern and refuse with the same unsupported-format failure as an
        // unknown string; monochrome reports 4, which the layout test shows to be CfaPatternNone.
        if (c.pattern < 0) {
            EXPECT_EQ(thrownFailure([&] { getCfaPattern(*descriptor); }),
                      (Failure{6, "Unsupported pixel format: " + std::string(c.format) + "."}));
        } else {
            EXPECT_EQ(getCfaPattern(*descriptor), static_cast<CfaPattern>(c.pattern));
        }
        // Every format has a single plane, so plane 1 never exists.
        EXPECT_EQ(thrownFailure([&] { computePlanePitch(*descriptor, 1, 0); }),
                  (Failure{6, "Invalid PlaneIndex '1' for pixel format: " + std::string(c.format) + "."}));
        EXPECT_EQ(thrownFailure([&] { computePlaneSize(*descriptor, 1, 0); }),
                  (Failure{6, "Invalid PlaneIndex '1' for pixel format: " + std::string(c.format) + "."}));
    }
}

// Each query resolves the format string first, so an unknown one fails with the same code 6
// message whatever the query or its other arguments.
TEST(PixelFormat, AnUnknownOrMissingFormatIsRefusedByEveryRule)
{
    const auto unknown = pictureDescriptor("yuv/ushort/planar");
    const Failure refused{6, "Unsupported pixel format: yuv/ushort/planar."};
    EXPECT_EQ(thrownFailure([&] { getPixelFormatPlaneCount(*unknown); }), refused);
    EXPECT_EQ(thrownFailure([&] { getPixelFormatChannelCount(*unknown); }), refused);
    EXPECT_EQ(thrownFailure([&] { getPixelFormatBitsPerSample(*unknown); }), refused);
    EXPECT_EQ(thrownFailure([&] { getCfaPattern(*unknown); }), refused);
    EXPECT_EQ(thrownFailure([&] { computePlanePitch(*unknown, 0, 0); }), refused);
    EXPECT_EQ(thrownFailure([&] { computePictureBufferSize(*unknown, 0); }), refused);

    auto missing = pictureDescriptor("monochrome/ushort");
    // A missing pixelFormat is not reported as unsupported: the typed read fails first, with code
    // 1.
    missing->removeProperty(metaKeyPixelFormat());
    EXPECT_EQ(thrownFailure([&] { getPixelFormatChannelCount(*missing); }),
              (Failure{1, "Element 'uncompressedPictureTrackDescriptor' doesn't have 'pixelFormat' property "
                          "value set."}));
}

// A colorFilterArrayLayout given as text decides the pattern ahead of the pixel format's own.
TEST(PixelFormat, AColorFilterLayoutOverridesThePixelFormat)
{
    struct LayoutCase {
        const char* layout;
        int pattern;
    };
    // Layout names map grbg, gbrg, rggb and bggr to 0 through 3 and none to 4, the same values the
    // Bayer and monochrome formats give.
    for (const LayoutCase& c : {LayoutCase{"grbg", 0}, LayoutCase{"gbrg", 1}, LayoutCase{"rggb", 2},
                                LayoutCase{"bggr", 3}, LayoutCase{"none", 4}}) {
        SCOPED_TRACE(c.layout);
        // The RGB format alone has no pattern; the layout decides without consulting it.
        auto descriptor = pictureDescriptor("rgb/ushort/interleaved");
        descriptor->setPropertyAs(metaKeyColorFilterArrayLayout(), c.layout);
        EXPECT_EQ(getCfaPattern(*descriptor), static_cast<CfaPattern>(c.pattern));
    }

    auto bayer = pictureDescriptor("bayer/rggb/ushort");
    // Even a Bayer format reports no pattern when the layout says none.
    bayer->setPropertyAs(metaKeyColorFilterArrayLayout(), "none");
    EXPECT_EQ(getCfaPattern(*bayer), CfaPatternNone);

    // Layout names are matched case-sensitively: upper-case RGGB is refused with code 6 rather
    // than mapped.
    bayer->setPropertyAs(metaKeyColorFilterArrayLayout(), "RGGB");
    EXPECT_EQ(thrownFailure([&] { getCfaPattern(*bayer); }),
              (Failure{6, "Unsupported color filter array layout: RGGB."}));

    // A layout that is not text counts as absent.
    bayer->setPropertyAs(metaKeyColorFilterArrayLayout(), 4u);
    // With the unsigned layout ignored, the pattern falls back to the rggb named in the format.
    EXPECT_EQ(getCfaPattern(*bayer), CfaPatternRggb);
}

// A default Failure means no throw is expected; on a throw, pitch keeps its starting 0, which is
// why the failing rows expect 0.
struct PitchCase {
    const char* behaviour;
    const char* format;
    uint32_t width;
    uint32_t alignment;
    uint32_t pitch;
    Failure failure;
};

TEST(PixelFormat, PlanePitchIsTheRowBytesRaisedToTheAlignment)
{
    // rgba float is 4 x 4 = 16 bytes a pixel, so 1920 x 16 = 30720 is already a multiple of 512,
    // while 1921 x 16 = 30736 rounds up to 61 x 512 = 31232. rgb ushort is 6 bytes, giving 1921 x
    // 6 = 11526. Monochrome float 5 x 4 = 20 rounds to 21 for alignment 3, so the alignment need
    // not be a power of two. 0x0FFFFFFF x 16 = 0xFFFFFFF0 fits, but aligned to 512 it becomes
    // 2^32, and 0xFFFFFFFF x 12 = 51539607540; both are reported at their full size.
    const PitchCase cases[] = {
        {"rgba float", "rgba/float/interleaved", 1920, 0, 30720, {}},
        {"rgba float already aligned", "rgba/float/interleaved", 1920, 512, 30720, {}},
        {"rgba float raised to the alignment", "rgba/float/interleaved", 1921, 512, 31232, {}},
        {"rgba float unaligned", "rgba/float/interleaved", 1921, 0, 30736, {}},
        {"rgb ushort", "rgb/ushort/interleaved", 1921, 0, 11526, {}},
        {"monochrome float raised to an odd alignment", "monochrome/float", 5, 3, 21, {}},
        {"bayer ushort", "bayer/grbg/ushort", 4096, 0, 8192, {}},
        {"widest rgba float row that fits 32 bits", "rgba/float/interleaved", 0x0FFFFFFF, 0, 0xFFFFFFF0, {}},
        {"alignment carrying the row past 32 bits",
         "rgba/float/interleaved",
         0x0FFFFFFF,
         512,
         0,
         {7, "Plane pitch of '4294967296' bytes for pixel format: rgba/float/interleaved does not fit in 32 "
             "bits."}},
        {"row of exactly 2^32 bytes, 0 if wrapped",
         "rgba/float/interleaved",
         0x10000000,
         0,
         0,
         {7, "Plane pitch of '4294967296' bytes for pixel format: rgba/float/interleaved does not fit in 32 "
             "bits."}},
        {"widest stored width",
         "rgb/float/interleaved",
         0xFFFFFFFF,
         0,
         0,
         {7, "Plane pitch of '51539607540' bytes for pixel format: rgb/float/interleaved does not fit in 32 "
             "bits."}},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const auto descriptor = pictureDescriptor(c.format, c.width);
        // Starts at 0 so that a throwing call leaves a known value to compare.
        uint32_t pitch = 0;
        // Plane 0 is the only plane of every format; alignment 0 leaves the row unrounded, as the
        // 1921-wide rgba row of 30736 bytes shows.
        EXPECT_EQ(thrownFailure([&] { pitch = computePlanePitch(*descriptor, 0, c.alignment); }), c.failure);
        EXPECT_EQ(pitch, c.pitch);
    }
}

TEST(PixelFormat, PlaneAndBufferSizesArePitchTimesHeightIn64Bits)
{
    // At 1921 x 1080 rgba float, the pitch is 30736 unaligned or 31232 at alignment 512, times
    // 1080 rows.
    const auto hd = pictureDescriptor("rgba/float/interleaved", 1921, 1080);
    EXPECT_EQ(computePlaneSize(*hd, 0, 0), 30736u * 1080u);
    EXPECT_EQ(computePlaneSize(*hd, 0, 512), 31232u * 1080u);
    // computePlanesSize adds up the first n planes: n = 0 gives 0, n = 1 gives plane 0, and n = 2
    // fails on plane index 1, which does not exist.
    EXPECT_EQ(computePlanesSize(*hd, 0, 512), 0u);
    EXPECT_EQ(computePlanesSize(*hd, 1, 512), 31232u * 1080u);
    // The whole buffer equals plane 0 because each format has a single plane.
    EXPECT_EQ(computePictureBufferSize(*hd, 512), 31232u * 1080u);
    EXPECT_EQ(thrownFailure([&] { computePlanesSize(*hd, 2, 0); }),
              (Failure{6, "Invalid PlaneIndex '1' for pixel format: rgba/float/interleaved."}));

    // The largest pitch times the largest height: far beyond 32 bits, exact in 64.
    const auto huge = pictureDescriptor("rgba/float/interleaved", 0x0FFFFFFF, 0xFFFFFFFF);
    // (2^32 - 16)(2^32 - 1) stays just below 2^64, so the product is exact only when computed in
    // 64 bits.
    EXPECT_EQ(computePictureBufferSize(*huge, 0), uint64_t{0xFFFFFFF0} * uint64_t{0xFFFFFFFF});

    auto noHeight = pictureDescriptor("monochrome/ushort");
    // Without storedHeight the buffer size cannot be computed, and the read throws with code 1.
    noHeight->removeProperty(metaKeyStoredHeight());
    EXPECT_EQ(thrownFailure([&] { computePictureBufferSize(*noHeight, 0); }),
              (Failure{1, "Element 'uncompressedPictureTrackDescriptor' doesn't have 'storedHeight' property "
                          "value set."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
