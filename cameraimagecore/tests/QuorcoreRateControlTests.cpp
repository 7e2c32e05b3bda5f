/*
 * Checks how QuorcoreHandler sizes the two encoders of a recording: the core image at reduced
 * resolution and the detail data at full resolution, each split into precincts and slices. Each
 * gets a byte budget from the profile's bitrate, first-precinct and carry-over factors that are
 * either defaults or profile values, and a gain and priority weight table. The fixture selects the
 * 'fine' profile and edits it in place through profile(), and later getter calls see those edits.
 * Sizes or bitrates that would divide by zero or overflow 32 bits are refused with code 3.
 */
#include "QuorcoreTestDataset.h"

#include "error/cicExceptions.h"
#include "quorcore/cicQuorcore.h"
#include "quorcore/cicQuorcoreRateControl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace camera_image_core {
namespace {

// At 2/1 the core image halves both sides and uses four-line precincts: 1582 / 4 = 395.5, rounded
// up to 396. The detail data keeps full size with two-line precincts, 3164 / 2 = 1582. Both group
// four precincts into a slice, giving 396 / 4 = 99 and 1582 / 4 rounded up to 396.
TEST(QuorcoreRateControl, GeometryOfTheDefaultRecordingAtTwoToOne)
{
    const EncoderGeometry core = coreImageGeometry(4608, 3164, 2, 1);
    EXPECT_EQ(core.width, 2304u);
    EXPECT_EQ(core.height, 1582u);
    EXPECT_EQ(core.precincts, 396u);
    EXPECT_EQ(core.slices, 99u);

    const EncoderGeometry detail = detailDataGeometry(4608, 3164, 2, 1);
    EXPECT_EQ(detail.width, 4608u);
    EXPECT_EQ(detail.height, 3164u);
    EXPECT_EQ(detail.precincts, 1582u);
    EXPECT_EQ(detail.slices, 396u);
}

struct RateControlFixture : ::testing::Test {
    // The expectations below match profile id 1, 'fine', which is the first profile of ratio 2/1
    // and the one profile() edits.
    RateControlFixture() { handler.setProfile(1, 2, 1); }

    QuorcoreProfileRecord& profile() { return dataset.ratios[{2, 1}].profiles[0]; }

    QuorcoreDatasetRecord dataset = TestSupport::makeQuorcoreDataset();
    QuorcoreHandler handler{&dataset};
};

// No recording size is set here, yet the figures match the 4608 x 3164 geometry above. The core
// weight table holds two entries and the detail table one.
TEST_F(RateControlFixture, BudgetsOfBothEncodersWithDefaultFactors)
{
    RateControlSetting core;
    handler.getJpegXsEncoderSetting(core);
    // 2304 x 1582 at 2 bpp: 911232 bytes; less headers, 6 per slice, 2 and 13 per precinct
    // leaves 905336, 2286 per precinct.
    EXPECT_EQ(core.totalSize, 911096u);
    EXPECT_EQ(core.firstPrecinctSize, 2602u);        // floor(1.12 * 2286) + the remainder 42
    EXPECT_EQ(core.firstPrecinctInSliceSize, 2423u); // floor(1.06 * 2286)
    EXPECT_EQ(core.precinctSize, 2240u);
    // At the default factor the carry-over cap is half the per-precinct budget: 2286 / 2 = 1143,
    // and likewise 1144 / 2 = 572 for the detail data.
    EXPECT_EQ(core.maximumCarryover, 1143u);
    ASSERT_EQ(core.weightCount, 2u);
    EXPECT_EQ(core.weights[0][0], 1);
    EXPECT_EQ(core.weights[0][1], 2);
    EXPECT_EQ(core.weights[1][0], 300 & 0xFF); // gains and priorities keep their low byte
    EXPECT_EQ(core.weights[1][1], 4);

    RateControlSetting detail;
    handler.getHfEncoderSetting(detail);
    // 4608 x 3164 at 1 bpp in 1582 precincts of 396 slices.
    EXPECT_EQ(detail.totalSize, 1822392u);
    EXPECT_EQ(detail.firstPrecinctSize, 1858u);
    EXPECT_EQ(detail.firstPrecinctInSliceSize, 1144u);
    EXPECT_EQ(detail.precinctSize, 1144u);
    EXPECT_EQ(detail.maximumCarryover, 572u);
    ASSERT_EQ(detail.weightCount, 1u);
    EXPECT_EQ(detail.weights[0][0], 7);
    EXPECT_EQ(detail.weights[0][1], 8);
}

// Each factor above zero overrides its default. At 3 bpp the budget grows by about half, and a
// carry-over factor of 0.25 gives a far smaller cap than the default.
TEST_F(RateControlFixture, ProfileFactorsAboveZeroReplaceTheDefaults)
{
    profile().bitrateCoreImage = 3.0;
    profile().coreImageFirstPrecinctFactor = 1.2;
    profile().coreImageFirstPrecinctInSliceFactor = 1.1;
    profile().coreImageMaximumCarryoverFactor = 0.25;
    RateControlSetting core;
    handler.getJpegXsEncoderSetting(core);
    EXPECT_EQ(core.totalSize, 1366712u);
    EXPECT_EQ(core.firstPrecinctSize, 4273u);
    EXPECT_EQ(core.firstPrecinctInSliceSize, 3779u);
    EXPECT_EQ(core.precinctSize, 3321u);
    EXPECT_EQ(core.maximumCarryover, 859u);
}

// The handler and profile persist across cases, so each case resets the size and both bitrates.
// Each lambda reports whether its getter threw the size signal; any other exception escapes and
// fails the test. The core encoder is refused with one precinct and accepted with two, while the
// detail encoder is accepted with two.
TEST_F(RateControlFixture, SizesThatWouldDivideByZeroOrWrapAreRefused)
{
    const struct {
        const char* behaviour;
        uint32_t width, height;
        double coreBitrate, detailBitrate;
        bool coreRefused, detailRefused;
    } cases[] = {
        {"one line: one core precinct in one slice, no detail precinct", 4608, 1, 2.0, 1.0, true, true},
        {"four lines: one core precinct, two detail precincts in one slice", 4608, 4, 2.0, 1.0, true, false},
        {"nine lines: two core precincts in one slice", 4608, 9, 2.0, 1.0, false, false},
        {"one column: the budget is less than the overheads", 1, 3164, 2.0, 1.0, true, true},
        {"bitrate 0: the overheads would wrap", 4608, 3164, 0.0, 0.0, true, true},
        {"a negative bitrate", 4608, 3164, -1.0, -1.0, true, true},
        {"a budget beyond 32 bits", 4608, 3164, 1e4, 1e4, true, true},
        {"a detail pixel count beyond 32 bits", 70000, 70000, 2.0, 1.0, false, true},
        {"pixel counts beyond 32 bits", 200000, 100000, 2.0, 1.0, true, true},
        {"the default size fits", 4608, 3164, 2.0, 1.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        handler.setRecordingSize(c.width, c.height);
        profile().bitrateCoreImage = c.coreBitrate;
        profile().bitrateDetailData = c.detailBitrate;
        const auto outcome = [](auto body) {
            RateControlSetting setting;
            try {
                body(setting);
            } catch (const CicSignal& signal) {
                EXPECT_EQ(signal.getCode(), 3);
                EXPECT_STREQ(signal.getMessage(), "Invalid size set in recording height or width.");
                return true;
            }
            return false;
        };
        EXPECT_EQ(outcome([&](RateControlSetting& s) { handler.getJpegXsEncoderSetting(s); }), c.coreRefused);
        EXPECT_EQ(outcome([&](RateControlSetting& s) { handler.getHfEncoderSetting(s); }), c.detailRefused);
    }
}

// A 31-entry table throws only after the sizes are written, so totalSize is filled while
// weightCount stays 0. Thirty entries are accepted, and the last one is copied.
TEST_F(RateControlFixture, TooManyWeightsAfterTheSizesAreWritten)
{
    profile().coreImageWeightTable.resize(31);
    RateControlSetting core;
    EXPECT_THROW(handler.getJpegXsEncoderSetting(core), CicSignal);
    EXPECT_EQ(core.totalSize, 911096u);
    EXPECT_EQ(core.weightCount, 0u);

    profile().coreImageWeightTable.assign(30, GainAndPriorityEntry{3, 4});
    handler.getJpegXsEncoderSetting(core);
    EXPECT_EQ(core.weightCount, 30u);
    EXPECT_EQ(core.weights[29][0], 3);
}

} // namespace
} // namespace camera_image_core
