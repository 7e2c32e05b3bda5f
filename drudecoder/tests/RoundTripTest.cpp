// Random planes encoded by the test encoder and decoded through the public interface, in 1, 3
// and 7 parts on separate threads, compared with the literal reference packers for every output
// type the depth allows.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "DecodeRunner.h"
#include "DruFrameBuilder.h"
#include "ReferencePackers.h"
#include "holva_dru.h"

using namespace TestSupport;

namespace {

// Highest source depth each output type accepts, indexed by type number.
constexpr uint8_t kMaxSourceBits[12] = {12, 12, 13, 16, 15, 15, 12, 10, 8, 12, 10, 14};
// Types 0, 2 and 6 need an image width divisible by 8, types 1 and 10 by 4, the rest any width.
constexpr uint32_t kRowWidthMultiple[12] = {8, 4, 8, 1, 1, 1, 8, 1, 1, 1, 4, 1}; // of the image width

// Layout 0 is planar and any other value row-interleaved, as caseName names them.
struct RoundTripCase {
    uint8_t bits;
    uint8_t layout;
};

std::string caseName(const RoundTripCase& c)
{
    return "Bits" + std::to_string(c.bits) + (c.layout == 0 ? "Planar" : "RowInterleaved");
}

// The row's name, so that the test's name stays the same from build to build.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << caseName(c);
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// For each width, each profile and each allowed type, the decoded image must equal the reference
// at every part count.
TEST_P(RoundTrip, EqualsReferenceInEveryTypeAndPartCount)
{
    const auto [bits, layout] = GetParam();
    const EncodeOptions codings[] = {{GroupCoding::Auto, true},
                                     {GroupCoding::Table, false},
                                     {GroupCoding::Explicit, true},
                                     {GroupCoding::Raw, true}};
    const uint32_t widths[] = {4, 5, 20, 36, 64};
    // The seed picks the coding before it is incremented for makePlanes: bits 12, layout 1 gives
    // 1201, so the first width uses codings[1] (Table) with seed 1202, and the next width
    // codings[2].
    uint32_t seed = bits * 100 + layout;
    for (uint32_t width : widths) {
        const EncodeOptions& coding = codings[seed % 4];
        const Planes planes = makePlanes(width, 5, bits, ++seed, width == 64 ? 3 : 200);
        for (uint32_t profile : {0u, 0x48565330u}) {
            FrameBuilder builder = FrameBuilder::fromPlanes(planes, bits, layout, coding);
            builder.header.profile = profile;
            const std::vector<uint8_t> frame = builder.build().bytes;
            for (uint32_t type = 0; type < 12; ++type) {
                // Image width is twice the plane width: width 5 gives 10, so the types needing
                // multiples of 8 or 4 are skipped.
                if (bits > kMaxSourceBits[type] || (2 * width) % kRowWidthMultiple[type] != 0)
                    continue;
                // The reference depends on the profile only through whether it is nonzero.
                const std::vector<uint8_t> expected = referenceImage(type, profile != 0, planes);
                for (uint32_t parts : {1u, 3u, 7u}) {
                    const DecodeRun run = decodeFrame(frame, type, parts, true, 0xA5);
                    const std::string where = "width " + std::to_string(width) + " type " + std::to_string(type) +
                                              " parts " + std::to_string(parts) + " profile " + std::to_string(profile);
                    // A failed context stops the test; decode and image mismatches are recorded
                    // and the loops go on.
                    ASSERT_EQ(run.contextResult, HOLVA_DRU_OK) << where;
                    EXPECT_EQ(run.decodeResult(), HOLVA_DRU_OK) << where;
                    EXPECT_EQ(run.image, expected) << where;
                }
            }
        }
    }
}

// Fourteen cases, depths 8, 10 and 12 to 16 in both layouts, named through caseName.
INSTANTIATE_TEST_SUITE_P(Depths, RoundTrip,
                         ::testing::Values(RoundTripCase{8, 0}, RoundTripCase{8, 1}, RoundTripCase{10, 0},
                                           RoundTripCase{10, 1}, RoundTripCase{12, 0}, RoundTripCase{12, 1},
                                           RoundTripCase{13, 0}, RoundTripCase{13, 1}, RoundTripCase{14, 0},
                                           RoundTripCase{14, 1}, RoundTripCase{15, 0}, RoundTripCase{15, 1},
                                           RoundTripCase{16, 0}, RoundTripCase{16, 1}),
                         [](const auto& info) { return caseName(info.param); });

// At image width 10 the five types with a width multiple of 8 or 4 (0, 1, 2, 6, 10) must fail at
// context creation, and every other type must match the reference.
TEST(RoundTrip, NonAlignedWidthsAreRefusedOnlyWherePackedRowsWouldShareBytes)
{
    const Planes planes = makePlanes(5, 2, 8, 77); // image width 10
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(planes, 8).build().bytes;
    for (uint32_t type = 0; type < 12; ++type) {
        const DecodeRun run = decodeFrame(frame, type, 2, true);
        if (10 % kRowWidthMultiple[type] != 0) {
            EXPECT_EQ(run.contextResult, HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED) << "type " << type;
        } else {
            EXPECT_EQ(run.contextResult, HOLVA_DRU_OK) << "type " << type;
            EXPECT_EQ(run.image, referenceImage(type, false, planes)) << "type " << type;
        }
    }
}

} // namespace
