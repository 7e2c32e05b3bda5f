// The tables the QUORCORE renderer builds: the two-phase reconstruction tables with the filter
// shapes they accept, and the hyperplane weights.
#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionTables.h"

#include "QuorImageSdk/tests/ThrownResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {
namespace {

using Common::QuorcoreReconstruction::QuorcoreBandKernels;
using Common::QuorcoreReconstruction::QuorcoreFilterKernel;
using QuorImageSdk::Types::Rational;
using TestSupport::Failure;
using TestSupport::thrownFailure;

// The failure code and message every refused kernel set is expected to throw.
const Failure kUnsupported{7, "Unsupported filter kernels"};

// A kernel of two rows of taps whose values name channel, phase and tap: 100 c + 10 p + i.
QuorcoreFilterKernel kernel(int channel, size_t taps, float firstFilteringPosition)
{
    // Rows start empty and the position is stored as given.
    QuorcoreFilterKernel result{{}, firstFilteringPosition};
    for (int p = 0; p < 2; ++p) {
        std::vector<float> row;
        for (size_t i = 0; i < taps; ++i) {
            // Tap i of phase p in channel c is 100 c + 10 p + i, so channel 2, phase 1, tap 3 is
            // 213, and each placed value shows where it came from.
            row.push_back(static_cast<float>(100 * channel + 10 * p + static_cast<int>(i)));
        }
        result.rows.push_back(row);
    }
    return result;
}

QuorcoreBandKernels band(size_t taps, float firstFilteringPosition)
{
    // Three channel kernels with the same tap count and position.
    return {kernel(0, taps, firstFilteringPosition), kernel(1, taps, firstFilteringPosition),
            kernel(2, taps, firstFilteringPosition)};
}

// The taps of phase p, channel c as placed in the table.
std::vector<float> placed(const PolyphaseTable& table, int p, int c)
{
    // All eight columns, padding included.
    return std::vector<float>(std::begin(table[p][c]), std::end(table[p][c]));
}

TEST(QuorcorePolyphaseTable, PlacesBothPhasesFromColumnZeroAtTheFilterOffset)
{
    struct Case {
        size_t taps;
        float position;
        int offset;
    };
    // Five taps at -0.25 give offset 2, and four at 0.25 give offset 1.
    for (const Case& c : {Case{5, -0.25f, 2}, Case{4, 0.25f, 1}}) {
        SCOPED_TRACE(std::to_string(c.taps) + " taps at " + std::to_string(c.position));
        // Zeroed, so the columns past the taps must read 0.
        PolyphaseTable table{};
        EXPECT_EQ(buildPolyphaseTable(table, Rational(2, 1), band(c.taps, c.position)), c.offset);
        for (int p = 0; p < 2; ++p) {
            for (int channel = 0; channel < 3; ++channel) {
                // Both phases start at column 0.
                std::vector<float> expected(8, 0.0f);
                for (size_t i = 0; i < c.taps; ++i) {
                    expected[i] = static_cast<float>(100 * channel + 10 * p + static_cast<int>(i));
                }
                EXPECT_EQ(placed(table, p, channel), expected) << "phase " << p << ", channel " << channel;
            }
        }
    }

    // Phase 1 lies half a sample beyond phase 0: three taps at 0 start phase 1 a column later.
    PolyphaseTable table{};
    // Three taps at 0 give offset 1: phase 0 fills columns 0 .. 2 and phase 1 columns 1 .. 3,
    // leaving column 0 zero.
    EXPECT_EQ(buildPolyphaseTable(table, Rational(2, 1), band(3, 0.0f)), 1);
    EXPECT_EQ(placed(table, 0, 0), (std::vector<float>{0, 1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(placed(table, 1, 0), (std::vector<float>{0, 10, 11, 12, 0, 0, 0, 0}));
}

TEST(QuorcorePolyphaseTable, RefusesKernelsThatDoNotFitTheTableBeforeWritingIt)
{
    struct Case {
        const char* name;
        QuorcoreBandKernels kernels;
    };
    std::vector<Case> cases = {
        {"three rows", band(5, -0.25f)},
        {"one row", band(5, -0.25f)},
        {"a green row shorter than the red one", band(5, -0.25f)},
        {"taps past the last column", band(8, -0.25f)},
        {"a start past the last column", band(5, 6.0f)},
        {"a position that is not a number", band(5, std::numeric_limits<float>::quiet_NaN())},
    };
    // The kernels are altered after construction: a third row for blue, a single row for green,
    // then a four-tap green phase 1.
    cases[0].kernels[2].rows.push_back(cases[0].kernels[2].rows[0]);
    cases[1].kernels[1].rows.pop_back();
    cases[2].kernels[1].rows[1].pop_back();

    for (const Case& c : cases) {
        PolyphaseTable table;
        // Every slot starts at -1, so any write shows.
        std::fill(&table[0][0][0], &table[0][0][0] + 2 * 3 * 8, -1.0f);
        EXPECT_EQ(thrownFailure([&] { buildPolyphaseTable(table, Rational(2, 1), c.kernels); }), kUnsupported)
            << c.name;
        // Phase 1, channel 2 must still hold its -1s after the refusal.
        EXPECT_EQ(placed(table, 1, 2), std::vector<float>(8, -1.0f)) << c.name;
    }
}

TEST(QuorcoreReconstructionTables, AcceptOnlyTheShapesTheKernelsAreBuiltFor)
{
    // Five taps at -0.25 for both passes are accepted, with offset 2 each.
    const ReconstructionTables both5 = buildReconstructionTables(band(5, -0.25f), band(5, -0.25f));
    EXPECT_EQ((std::vector<int>{both5.lowPassTaps, both5.lowPassOffset, both5.highPassTaps, both5.highPassOffset}),
              (std::vector<int>{5, 2, 5, 2}));
    // Phase 1 of channel 2 starts at column 0: 210 .. 214, then zeros.
    EXPECT_EQ(placed(both5.lowPassTable, 1, 2), (std::vector<float>{210, 211, 212, 213, 214, 0, 0, 0}));

    // Four low-pass taps at 0.25 give offset 1; the high pass stays at 5 taps and offset 2.
    const ReconstructionTables low4 = buildReconstructionTables(band(4, 0.25f), band(5, -0.25f));
    EXPECT_EQ((std::vector<int>{low4.lowPassTaps, low4.lowPassOffset, low4.highPassTaps, low4.highPassOffset}),
              (std::vector<int>{4, 1, 5, 2}));

    // Refused: three low-pass taps, four high-pass taps, and five low-pass taps whose offset is 1.
    EXPECT_EQ(thrownFailure([] { buildReconstructionTables(band(3, 0.0f), band(5, -0.25f)); }), kUnsupported);
    EXPECT_EQ(thrownFailure([] { buildReconstructionTables(band(5, -0.25f), band(4, 0.25f)); }), kUnsupported);
    EXPECT_EQ(thrownFailure([] { buildReconstructionTables(band(5, 0.75f), band(5, -0.25f)); }), kUnsupported)
        << "five low-pass taps at offset 1";
}

TEST(QuorcoreHyperplaneWeights, TheTableRunsOverTheRadiusDownToTheWeightFloor)
{
    constexpr float kTightness = 0.011578422971069813f;
    const float radius = hyperplaneWeightRadius(kTightness);
    EXPECT_EQ(radius, 39.0f);
    const std::vector<float> table = hyperplaneWeightTable(kTightness, radius);
    // 65535 entries with weight 1 at the centre entry, 32767; a step of 39 / 32767 per entry puts
    // the ends at -39 and +39.
    ASSERT_EQ(table.size(), 65535u);
    EXPECT_EQ(table[32767], 1.0f);
    // Both ends lie under 2^-23 and equal each other.
    EXPECT_LT(table[0], 0x1p-23f);
    EXPECT_LT(table[65534], 0x1p-23f);
    EXPECT_EQ(table[0], table[65534]);
    // Entry 32767 + 16384 sits at t = 16384 * 39 / 32767, about 19.5, and should hold
    // exp(-tightness t^2).
    const float x = 16384.0f * 39.0f / 32767.0f;
    EXPECT_NEAR(table[32767 + 16384], std::exp(-kTightness * x * x), 1e-6f) << "x about radius / 2";

    // Even a very large tightness gives a radius of 2.
    EXPECT_EQ(hyperplaneWeightRadius(1000.0f), 2.0f) << "the weight at t = 1 is already below the floor";
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
