// The embedded weight table of the vemo5Hw kernel: the telling rows, the diagonal and the shape
// the rule gives it.
#include "Vemo5WeightTable.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using TestSupport::kVemo5Weights;

// Copies count entries of one row starting at column first; first + count must stay within the 32
// columns, as 28 + 4 does.
std::vector<int> entries(int row, int first, int count)
{
    return std::vector<int>(kVemo5Weights[row] + first, kVemo5Weights[row] + first + count);
}

TEST(Vemo5WeightMatrixTest, TheTellingRowsHoldTheirValues)
{
    struct Row {
        int index;
        std::vector<int> firstTwelve;
        std::vector<int> lastFour;
    };
    // Rows 0 to 3, 8, 16 and 31 are checked on columns 0..11 and 28..31; row 0 already reaches 0
    // at its end, and row 31 ends at 16384.
    const Row rows[] = {
        {0, {16383, 2446, 551, 199, 93, 51, 31, 20, 14, 10, 7, 5}, {0, 0, 0, 0}},
        {1, {30321, 16383, 6334, 2672, 1315, 733, 447, 292, 201, 144, 107, 81}, {5, 5, 4, 4}},
        {2, {32216, 26433, 16384, 8960, 4973, 2933, 1843, 1224, 850, 613, 456, 348}, {23, 21, 19, 17}},
        {3, {32568, 30095, 23807, 16383, 10584, 6822, 4513, 3089, 2188, 1597, 1198, 920}, {62, 56, 51, 46}},
        {8, {32753, 32566, 31917, 30579, 28480, 25736, 22610, 19409, 16384, 13686, 11375, 9445}, {851, 769, 697, 634}},
        {16,
         {32765, 32739, 32648, 32450, 32106, 31585, 30866, 29939, 28811, 27501, 26039, 24467},
         {5331, 4885, 4484, 4122}},
        {31,
         {32767, 32763, 32750, 32721, 32670, 32592, 32479, 32328, 32133, 31889, 31593, 31243},
         {18824, 17990, 17175, 16384}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "row " << row.index);
        EXPECT_EQ(entries(row.index, 0, 12), row.firstTwelve);
        EXPECT_EQ(entries(row.index, 28, 4), row.lastFour);
    }
}

TEST(Vemo5WeightMatrixTest, TheDiagonalHoldsOneHalfRoundedAsListed)
{
    const std::set<int> upper = {2, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 19, 24, 26, 27, 29, 30, 31};
    for (int i = 0; i < 32; ++i) {
        // Each diagonal entry is 16384 or 16383; only the rows listed in upper hold 16384.
        EXPECT_EQ(kVemo5Weights[i][i], upper.count(i) ? 16384 : 16383) << "row " << i;
    }
}

TEST(Vemo5WeightMatrixTest, OffTheDiagonalTheWeightsAreComplementaryAndMonotonic)
{
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            if (i != j) {
                // Swapping the two gradient classes turns a weight w into 32767 − w.
                EXPECT_EQ(kVemo5Weights[i][j] + kVemo5Weights[j][i], 32767) << i << ", " << j;
            }
            if (j > 0) {
                // Along a row the weights never rise and down a column they never fall; equal
                // neighbours pass.
                EXPECT_LE(kVemo5Weights[i][j], kVemo5Weights[i][j - 1]) << "row " << i << " falls with the column";
            }
            if (i > 0) {
                EXPECT_GE(kVemo5Weights[i][j], kVemo5Weights[i - 1][j]) << "column " << j << " rises with the row";
            }
        }
    }
}

} // namespace
