// The embedded weight tables of the vemo5Hw and vemo7Hw kernels: the telling rows of both; the
// diagonal and the shape the rule gives the vemo5 table; the saturated column, the complementary
// halves and the closeness to the vemo5 table of the vemo7 one.
#include "Vemo5WeightTable.h"
#include "Vemo7WeightTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using TestSupport::kVemo5Weights;
using TestSupport::kVemo7Weights;

using WeightTable = const uint16_t (*)[32];

// Copies count entries from column first of a row, widened to int so they compare against int
// lists. The caller keeps first + count within the 32 columns.
std::vector<int> entries(WeightTable table, int row, int first, int count)
{
    return std::vector<int>(table[row] + first, table[row] + first + count);
}

TEST(DemosaicWeightMatricesTest, TheTellingRowsHoldTheirValues)
{
    struct Row {
        int index;
        std::vector<int> firstTwelve;
        std::vector<int> last;
    };
    struct Table {
        const char* name;
        WeightTable weights;
        // The last four entries of each vemo5 row, the last five of each vemo7 row.
        std::vector<Row> rows;
    };
    // Mirrored entries complement each other: vemo5 row 0 column 1 is 2446 and row 1 column 0 is
    // 30321, which add to 32767.
    const Table tables[] = {
        {"vemo5",
         kVemo5Weights,
         {
             {0, {16383, 2446, 551, 199, 93, 51, 31, 20, 14, 10, 7, 5}, {0, 0, 0, 0}},
             {1, {30321, 16383, 6334, 2672, 1315, 733, 447, 292, 201, 144, 107, 81}, {5, 5, 4, 4}},
             {2, {32216, 26433, 16384, 8960, 4973, 2933, 1843, 1224, 850, 613, 456, 348}, {23, 21, 19, 17}},
             {3, {32568, 30095, 23807, 16383, 10584, 6822, 4513, 3089, 2188, 1597, 1198, 920}, {62, 56, 51, 46}},
             {8,
              {32753, 32566, 31917, 30579, 28480, 25736, 22610, 19409, 16384, 13686, 11375, 9445},
              {851, 769, 697, 634}},
             {16,
              {32765, 32739, 32648, 32450, 32106, 31585, 30866, 29939, 28811, 27501, 26039, 24467},
              {5331, 4885, 4484, 4122}},
             {31,
              {32767, 32763, 32750, 32721, 32670, 32592, 32479, 32328, 32133, 31889, 31593, 31243},
              {18824, 17990, 17175, 16384}},
         }},
        {"vemo7",
         kVemo7Weights,
         {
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
         }},
    };
    for (const Table& table : tables) {
        for (const Row& row : table.rows) {
            SCOPED_TRACE(::testing::Message() << table.name << " row " << row.index);
            const auto lastCount = static_cast<int>(row.last.size());
            // Checks the first twelve entries, then the last lastCount entries, starting at column
            // 32 - lastCount.
            EXPECT_EQ(entries(table.weights, row.index, 0, 12), row.firstTwelve);
            EXPECT_EQ(entries(table.weights, row.index, 32 - lastCount, lastCount), row.last);
        }
    }
}

// Half of 32767 is 16383.5. Each diagonal entry is 16384 on the listed rows and 16383 on the
// others.
TEST(Vemo5WeightMatrixTest, TheDiagonalHoldsOneHalfRoundedAsListed)
{
    const std::set<int> upper = {2, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 19, 24, 26, 27, 29, 30, 31};
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(kVemo5Weights[i][i], upper.count(i) ? 16384 : 16383) << "row " << i;
    }
}

// Off the diagonal, pairs add to 32767, as with 6334 and 26433 at (1, 2) and (2, 1). Rows do not
// rise from column to column, and columns do not fall from row to row; equal neighbours pass.
TEST(Vemo5WeightMatrixTest, OffTheDiagonalTheWeightsAreComplementaryAndMonotonic)
{
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            if (i != j) {
                EXPECT_EQ(kVemo5Weights[i][j] + kVemo5Weights[j][i], 32767) << i << ", " << j;
            }
            if (j > 0) {
                EXPECT_LE(kVemo5Weights[i][j], kVemo5Weights[i][j - 1]) << "row " << i << " falls with the column";
            }
            if (i > 0) {
                EXPECT_GE(kVemo5Weights[i][j], kVemo5Weights[i - 1][j]) << "column " << j << " rises with the row";
            }
        }
    }
}

// Column 31 is read for rows 0 to 30 only. It rises from 0 to 2692, the last entry listed for row
// 30. Row 31's own entry lies on the diagonal.
TEST(Vemo7WeightMatrixTest, TheSaturatedColumnIsListed)
{
    const std::vector<int> column = {0,    0,    2,    6,    12,   21,   35,   54,   78,  108, 145,
                                     190,  242,  303,  373,  451,  539,  636,  743,  859, 985, 1119,
                                     1263, 1415, 1575, 1744, 1920, 2103, 2293, 2490, 2692};
    std::vector<int> actual;
    for (int row = 0; row < 31; ++row) {
        actual.push_back(kVemo7Weights[row][31]);
    }
    EXPECT_EQ(actual, column);
}

// The sum of 32768 also holds for i == j, which forces each diagonal entry to 16384. Row 0 column
// 31 is 0 and row 31 column 0 is 32768.
TEST(Vemo7WeightMatrixTest, MirroredEntriesAddUpToOneAndTheRuleStaysCloseToVemo5)
{
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            EXPECT_EQ(kVemo7Weights[i][j] + kVemo7Weights[j][i], 32768) << i << ", " << j;
            // Row and column 31 are left out of the closeness check. Elsewhere the two tables stay
            // within 8: row 0 column 1 is 2439 against 2446.
            if (i < 31 && j < 31) {
                EXPECT_LE(std::abs(kVemo7Weights[i][j] - kVemo5Weights[i][j]), 8) << i << ", " << j;
            }
        }
    }
}

} // namespace
