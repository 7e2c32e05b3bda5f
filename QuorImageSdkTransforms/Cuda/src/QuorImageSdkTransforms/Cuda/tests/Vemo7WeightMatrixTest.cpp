// The embedded weight table of the vemo7Hw kernel: the telling rows, the saturated column, the
// complementary halves and its closeness to the vemo5 table.
#include "Vemo5WeightTable.h"
#include "Vemo7WeightTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using TestSupport::kVemo5Weights;
using TestSupport::kVemo7Weights;

// Copies `count` consecutive weights of one row, starting at column `first`, so that a slice of
// the table compares with a vector literal in a single EXPECT_EQ.
std::vector<int> entries(int row, int first, int count)
{
    return std::vector<int>(kVemo7Weights[row] + first, kVemo7Weights[row] + first + count);
}

TEST(Vemo7WeightMatrixTest, TheTellingRowsHoldTheirValues)
{
    struct Row {
        int index;
        std::vector<int> firstTwelve;
        std::vector<int> last;
    };
    const Row rows[] = {
        {0, {16384, 2439, 548, 197, 92, 50, 30, 20, 14, 10, 7, 5}, {0, 0, 0, 0, 0}},
        {1, {30329, 16384, 6328, 2667, 1312, 731, 446, 291, 200, 144, 107, 81}, {6, 5, 5, 4, 0}},
        {2, {32220, 26440, 16384, 8956, 4969, 2929, 1841, 1222, 849, 612, 456, 348}, {26, 23, 21, 19, 2}},
        {8,
         {32754, 32568, 31919, 30582, 28484, 25739, 22612, 19410, 16384, 13686, 11374, 9444},
         {944, 850, 769, 697, 78}},
        {16,
         {32766, 32741, 32649, 32451, 32107, 31587, 30867, 29941, 28813, 27503, 26041, 24469},
         {5826, 5330, 4884, 4483, 539}},
        {30,
         {32768, 32764, 32749, 32717, 32662, 32575, 32452, 32285, 32071, 31804, 31480, 31097},
         {18907, 18044, 17202, 16384, 2692}},
        {31,
         {32768, 32768, 32766, 32762, 32756, 32747, 32733, 32714, 32690, 32660, 32623, 32578},
         {30665, 30475, 30278, 30076, 16384}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "row " << row.index);
        EXPECT_EQ(entries(row.index, 0, 12), row.firstTwelve);
        // Columns 27 to 31 hold the row's tail; the last of them is the column that the next test
        // lists on its own.
        EXPECT_EQ(entries(row.index, 27, 5), row.last);
    }
}

TEST(Vemo7WeightMatrixTest, TheSaturatedColumnIsListed)
{
    const std::vector<int> column = {0,    0,    2,    6,    12,   21,   35,   54,   78,  108, 145,
                                     190,  242,  303,  373,  451,  539,  636,  743,  859, 985, 1119,
                                     1263, 1415, 1575, 1744, 1920, 2103, 2293, 2490, 2692};
    std::vector<int> actual;
    // Only rows 0 to 30 are collected; row 31's entry in this column is on the diagonal, which the
    // mirror rule below fixes at 16384.
    for (int row = 0; row < 31; ++row) {
        actual.push_back(kVemo7Weights[row][31]);
    }
    EXPECT_EQ(actual, column);
}

TEST(Vemo7WeightMatrixTest, MirroredEntriesAddUpToOneAndTheRuleStaysCloseToVemo5)
{
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            // Mirrored weights sum to 32768; for example, row 1 column 0 is 30329 and row 0 column
            // 1 is 2439. With i equal to j, the rule forces every diagonal entry to 16384.
            EXPECT_EQ(kVemo7Weights[i][j] + kVemo7Weights[j][i], 32768) << i << ", " << j;
            // Row 31 and column 31 are excluded from the comparison with the vemo5 table; the
            // other entries may differ from it by at most 8.
            if (i < 31 && j < 31) {
                EXPECT_LE(std::abs(kVemo7Weights[i][j] - kVemo5Weights[i][j]), 8) << i << ", " << j;
            }
        }
    }
}

} // namespace
