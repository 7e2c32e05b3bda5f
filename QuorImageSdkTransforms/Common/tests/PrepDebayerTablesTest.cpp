// The fixed tables of the green crosstalk correction.
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace QuorImageSdkTransforms::Common::PrepDebayer {
namespace {

// The curve has one float for each 16-bit code: 0 for codes 0 to 256, exactly 1 from 64767 up, and
// non-decreasing in between, with three sample points fixing its shape.
TEST(PrepDebayerTables, CurveIsFlatBelowTheBlackAndAboveTheTopAndRisesInBetween)
{
    const std::vector<float>& curve = xtcCurveTable();
    ASSERT_EQ(curve.size(), 65536u);
    for (size_t x = 0; x <= 256; ++x) {
        ASSERT_EQ(curve[x], 0.0f) << x;
    }
    EXPECT_FLOAT_EQ(curve[257], 0.0003329835f);
    EXPECT_FLOAT_EQ(curve[4096], 0.4192025065f);
    EXPECT_FLOAT_EQ(curve[32768], 0.8533317447f);
    EXPECT_LT(curve[64766], 1.0f);
    for (size_t x = 64767; x < curve.size(); ++x) {
        ASSERT_EQ(curve[x], 1.0f) << x;
    }
    EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end()));
}

// A correction table under test, with its expected minimum and maximum and two rows of 16 along
// the fastest index, at a = b = 1 and at a = b = 15.
struct CorrectionCase {
    const char* name;
    std::span<const int16_t, kXtcTableSize> (*table)();
    int16_t low;
    int16_t high;
    std::vector<int16_t> row11;
    std::vector<int16_t> row1515;
};

TEST(PrepDebayerTables, CorrectionTablesKeepTheirZeroPlanesBoundsAndPublishedRows)
{
    const CorrectionCase cases[] = {
        {"upper",
         xtcUpperGreenCorrection,
         -5534,
         7015,
         {0, -6, -8, -10, -14, -19, -24, -29, -38, -68, -138, -219, -307, -390, -549, -619},
         {0, 7015, 6963, 6890, 6788, 6646, 6445, 6157, 5740, 5130, 4241, 3056, 2014, 1280, 655, 126}},
        {"lower",
         xtcLowerGreenCorrection,
         -5880,
         5637,
         {0, -14, -16, -20, -24, -29, -34, -40, -51, -81, -154, -247, -352, -406, -548, -729},
         {0, 751, 753, 755, 756, 754, 745, 723, 672, 571, 393, 193, 409, 596, 447, 98}},
    };
    for (const CorrectionCase& c : cases) {
        const auto table = c.table();
        // Index a is slowest and k fastest: entry (a, b, k) sits at a x 256 + b x 16 + k, so the
        // table is a 16 x 16 x 16 volume.
        const auto at = [&](size_t a, size_t b, size_t k) { return table[a * 256 + b * 16 + k]; };
        for (size_t a = 0; a < 16; ++a) {
            for (size_t b = 0; b < 16; ++b) {
                for (size_t k = 0; k < 16; ++k) {
                    // Every entry with any zero index must be 0.
                    if (a == 0 || b == 0 || k == 0) {
                        ASSERT_EQ(at(a, b, k), 0) << c.name << " " << a << " " << b << " " << k;
                    }
                }
            }
        }
        EXPECT_EQ(*std::min_element(table.begin(), table.end()), c.low) << c.name;
        EXPECT_EQ(*std::max_element(table.begin(), table.end()), c.high) << c.name;
        // Row (1, 1) spans offsets 272 to 287, and row (15, 15) spans 4080 to 4095.
        EXPECT_EQ(std::vector<int16_t>(table.begin() + 1 * 256 + 1 * 16, table.begin() + 1 * 256 + 2 * 16), c.row11)
            << c.name;
        EXPECT_EQ(std::vector<int16_t>(table.begin() + 15 * 256 + 15 * 16, table.begin() + 15 * 256 + 16 * 16),
                  c.row1515)
            << c.name;
    }
}

// In texture order the two slowest indices trade places while k stays fastest, so swapped (i, j,
// k) equals original (j, i, k). For example, swapped offset 1 x 256 + 2 x 16 = 288 holds original
// offset 2 x 256 + 1 x 16 = 528.
TEST(PrepDebayerTables, TextureOrderSwapsTheTwoSlowestIndices)
{
    const auto table = xtcUpperGreenCorrection();
    const std::vector<short> swapped = toTextureOrder(table);
    ASSERT_EQ(swapped.size(), kXtcTableSize);
    for (size_t i = 0; i < 16; ++i) {
        for (size_t j = 0; j < 16; ++j) {
            for (size_t k = 0; k < 16; ++k) {
                ASSERT_EQ(swapped[i * 256 + j * 16 + k], table[j * 256 + i * 16 + k]) << i << " " << j << " " << k;
            }
        }
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::PrepDebayer
