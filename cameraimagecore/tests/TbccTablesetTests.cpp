/*
 * Checks TbccTableset, which holds TBCC entries ordered by colour temperature. Entries come either
 * from the embedded sets for a camera type or from a blob. The tableset interpolates tables and
 * luma coefficients for the CCT given to setCct, and copyTables, the luma getters and
 * fillHardwareTables read what the last setCct or resetToNeutral left, so tests call one of these
 * first. Blob loading checks the header, size, CRC and CCT order in a fixed order. A refused blob
 * keeps the entries already loaded, except when only the CCT order fails. makeTbccBlob builds the
 * test blobs.
 */
#include "ExpectCicSignal.h"
#include "TbccTestBlobs.h"
#include "color/cicTbccTableset.h"
#include "encoding/cicByteCodecs.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::expectCicSignal;
using TestSupport::makeTbccBlob;

// Loads the blob with its exact size; any refusal throws out of the test and fails it.
void loadOrFail(TbccTableset& tableset, const std::vector<uint8_t>& blob)
{
    tableset.loadBlob(blob.data(), blob.size());
}

TEST(TbccTableset, DefaultSetsHoldThePublishedCoefficients)
{
    const struct {
        unsigned cameraType;
        float low[4];
        float high[4];
    } sets[] = {
        {2, {-0.5357574f, -1.621495f, 1.811970f, 1.517754f}, {-0.03632314f, -0.3674608f, 1.247443f, 0.9959899f}},
        {10, {-1.931512f, -3.372596f, 3.739295f, 2.352559f}, {-0.4033260f, -0.7601000f, 1.584975f, 1.211700f}},
    };
    for (const auto& set : sets) {
        TbccTableset tableset;
        tableset.loadEmbeddedTables(set.cameraType);
        ASSERT_EQ(tableset.getEntries().size(), 4u);
        // Embedded entries sit at 2000, 3200, 5600 and 11000. low and high are the luma
        // coefficients of the first and last entries.
        const uint32_t ccts[] = {2000, 3200, 5600, 11000};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(tableset.getEntries()[i].cct, ccts[i]);
        }
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(tableset.getEntries()[0].luma[k], set.low[k]);
            EXPECT_EQ(tableset.getEntries()[3].luma[k], set.high[k]);
        }
        // Requests beyond the ends copy the end entries.
        TbccTable first;
        TbccTable second;
        // 1500 lies below the first entry and 20000 above the last, and each copies its end entry
        // unchanged.
        tableset.setCct(1500.0);
        tableset.copyTables(first, second);
        EXPECT_EQ(first, tableset.getEntries()[0].first);
        tableset.setCct(20000.0);
        tableset.copyTables(first, second);
        EXPECT_EQ(second, tableset.getEntries()[3].second);
    }
    TbccTableset unsupported;
    // Camera type 7 has no embedded set and is refused with code 29.
    expectCicSignal([&] { unsupported.loadEmbeddedTables(7); }, 29, "TBCC not supported for this camera type!");
}

// The default tables correct colours, they do not remove them: each maps a chromaticity close to
// itself (a table of constant thirds would turn every colour grey).
TEST(TbccTableset, DefaultSetsMapEveryChromaticityCloseToItself)
{
    for (const unsigned cameraType : {2u, 10u}) {
        TbccTableset tableset;
        tableset.loadEmbeddedTables(cameraType);
        for (const TbccTableEntry& entry : tableset.getEntries()) {
            ASSERT_EQ(entry.first.size(), 65u);
            ASSERT_EQ(entry.second.size(), 65u);
            for (size_t row = 0; row < 65; ++row) {
                ASSERT_EQ(entry.first[row].size(), 65u);
                for (size_t column = 0; column < 65; ++column) {
                    // The first table tracks the column coordinate and the second the row, both in
                    // 64 steps from 0 to 1.
                    EXPECT_NEAR(entry.first[row][column], column / 64.0, 0.03)
                        << cameraType << " " << entry.cct << " " << row << " " << column;
                    EXPECT_NEAR(entry.second[row][column], row / 64.0, 0.03)
                        << cameraType << " " << entry.cct << " " << row << " " << column;
                }
            }
        }
    }
}

TEST(TbccTableset, InterpolatesInReciprocalTemperature)
{
    TbccTableset tableset;
    tableset.loadEmbeddedTables(2);
    tableset.setCct(4400.0);
    TbccTable first;
    TbccTable second;
    tableset.copyTables(first, second);
    LumaCorrectionCoefficientsSw luma{};
    tableset.getLumaCorrectionCoefficients(luma);
    const TbccTableEntry& lower = tableset.getEntries()[1];
    const TbccTableEntry& upper = tableset.getEntries()[2];
    // The weight is taken in reciprocal temperature: (1/3200 - 1/4400) / (1/3200 - 1/5600) = 1200
    // * 5600 / (2400 * 4400) = 0.63636. Interpolating linearly in CCT would give 0.5.
    const double t = 0.63636;
    for (size_t r : {0u, 32u, 64u}) {
        for (size_t c : {0u, 17u, 64u}) {
            EXPECT_NEAR(first[r][c], (1 - t) * lower.first[r][c] + t * upper.first[r][c], 1e-6);
            EXPECT_NEAR(second[r][c], (1 - t) * lower.second[r][c] + t * upper.second[r][c], 1e-6);
        }
    }
    EXPECT_NEAR(luma.c[0], (1 - t) * lower.luma[0] + t * upper.luma[0], 1e-5);
}

TEST(TbccTableset, RefusesBlobFaultsInOrder)
{
    // Each case carries its own fault and every later one, so it must be reported first.
    const std::vector<uint32_t> equalCcts = {3000, 3000};
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> fault;
        int code;
        const char* message;
    };
    // Header fields are rewritten at fixed byte offsets: version at 8, rows at 16, columns at 20,
    // entry count at 24 and colour space at 28. An entry count of 3 for a blob holding 2 is
    // reported as a buffer size error, and a flipped byte at 100 as a CRC mismatch.
    const std::vector<Case> cases = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, 8, "TBCC blob error: Erroneous magic word!"},
        {"version", [](std::vector<uint8_t>& b) { writeU32(b.data() + 8, 3); }, 9, "TBCC blob error: Unknown version!"},
        {"rows", [](std::vector<uint8_t>& b) { writeU32(b.data() + 16, 64); }, 3,
         "TBCC blob error: Invalid table size value!"},
        {"columns", [](std::vector<uint8_t>& b) { writeU32(b.data() + 20, 66); }, 3,
         "TBCC blob error: Invalid table size value!"},
        {"colour space", [](std::vector<uint8_t>& b) { writeU32(b.data() + 28, 3); }, 15,
         "TBCC blob error: Invalid color space!"},
        {"entry count", [](std::vector<uint8_t>& b) { writeU32(b.data() + 24, 3); }, 3,
         "TBCC blob error: Illegal size of buffer!"},
        {"CRC", [](std::vector<uint8_t>& b) { b[100] ^= 1; }, 10, "TBCC blob error: CRC mismatch!"},
        {"CCT order", [](std::vector<uint8_t>&) {}, 999,
         "TBCC blob error: Order of CCT values is not strict increasing!"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::vector<uint8_t> blob = makeTbccBlob(equalCcts);
        // Counts down from the last case to i, so the blob for case i holds the faults of cases i
        // and beyond.
        for (size_t later = cases.size(); later-- > i;) {
            cases[later].fault(blob);
        }
        TbccTableset tableset;
        // The embedded type 2 set leaves 4 entries, so the count afterwards shows whether the
        // refused blob replaced them.
        tableset.loadEmbeddedTables(2);
        expectCicSignal([&] { loadOrFail(tableset, blob); }, cases[i].code, cases[i].message);
        // Only the order check comes after the entries were read.
        EXPECT_EQ(tableset.getEntries().size(), i + 1 == cases.size() ? 2u : 4u);
    }
}

TEST(TbccTableset, VersionsSizesAndEmptyBlobs)
{
    TbccTableset tableset;
    loadOrFail(tableset, makeTbccBlob({2000, 6000}, 1));
    // The version-1 blob yields luma[0] of 0 and luma[3] of 1 on its second entry.
    EXPECT_EQ(tableset.getEntries()[1].luma[3], 1.0f);
    EXPECT_EQ(tableset.getEntries()[1].luma[0], 0.0f);
    // A version-0 blob with a single entry loads without error.
    loadOrFail(tableset, makeTbccBlob({2000}, 0));

    const std::vector<uint8_t> blob = makeTbccBlob({2000, 6000});
    expectCicSignal([&] { tableset.loadBlob(blob.data(), blob.size() + 1); }, 3,
                    "TBCC blob error: Illegal size of buffer!");
    // Passing one byte more than the blob, or only 16 bytes, is refused.
    expectCicSignal([&] { tableset.loadBlob(blob.data(), 16); }, 3, "TBCC blob error: Illegal size of buffer!");
    // Without a size the header tells the length, which must fit the capacity.
    tableset.loadBlob(blob.data(), 0, blob.size());
    EXPECT_EQ(tableset.getEntries().size(), 2u);
    // A capacity one byte short of the declared length is refused.
    expectCicSignal([&] { tableset.loadBlob(blob.data(), 0, blob.size() - 1); }, 3,
                    "TBCC blob error: Illegal size of buffer!");
    // Without a size and without a capacity nothing may be read: neither an empty input nor a
    // header that declares entries beyond its 32 bytes.
    const std::vector<uint8_t> headerOnly(blob.begin(), blob.begin() + 32);
    expectCicSignal([&] { tableset.loadBlob(headerOnly.data(), 0); }, 3, "TBCC blob error: Illegal size of buffer!");
    // Null data is refused both without a size and with a size and capacity.
    expectCicSignal([&] { tableset.loadBlob(nullptr, 0); }, 3, "TBCC blob error: Illegal size of buffer!");
    expectCicSignal([&] { tableset.loadBlob(nullptr, blob.size(), blob.size()); }, 3,
                    "TBCC blob error: Illegal size of buffer!");
    // None of the refusals since the last successful load touched its two entries.
    EXPECT_EQ(tableset.getEntries().size(), 2u);

    TbccTableset empty;
    // A blob with no entries loads, but each setCct afterwards is refused with code 6. The loop
    // shows that a second request fails the same way.
    loadOrFail(empty, makeTbccBlob({}));
    for (int request = 0; request < 2; ++request) {
        expectCicSignal([&] { empty.setCct(5000.0); }, 6, "No valid pre-computed TBCC table has been loaded!");
    }
}

TEST(TbccTableset, NeutralHardwareLayout)
{
    TbccTableset tableset;
    tableset.resetToNeutral();
    // Pre-filled with -1, so any slot the fill skips fails the 0-or-third check.
    std::vector<int32_t> first(4096, -1);
    std::vector<int32_t> second(4096, -1);
    tableset.fillHardwareTables(4096, first.data(), second.data());
    const int32_t third = 1365; // round(4096 / 3)
    // The neutral first and second tables are identical.
    EXPECT_EQ(first, second);
    size_t filled = 0;
    for (int32_t value : first) {
        EXPECT_TRUE(value == 0 || value == third);
        filled += value == third ? 1 : 0;
    }
    // Rows 0 and 1 hold 64 values, row r from 2 on 66 - r, plus 14 relocated or fixed values.
    EXPECT_EQ(filled, 64u + 64u + 2077u + 14u);
    const size_t relocated[] = {64 * 8 + 61,  64 * 8 + 62,  64 * 9 + 61,  64 * 9 + 62,  64 * 10 + 61,
                                64 * 61 + 8,  64 * 61 + 9,  64 * 61 + 10, 64 * 62 + 8,  64 * 62 + 9,
                                64 * 62 + 62, 64 * 62 + 63, 64 * 63 + 62, 64 * 63 + 63, 64 * 2 + 63};
    for (size_t position : relocated) {
        EXPECT_EQ(first[position], third) << position;
    }
    // Neighbours of the relocated values that must stay 0.
    for (size_t position : {64 * 3 + 63, 64 * 63 + 3, 64 * 8 + 60, 64 * 61 + 11, 64 * 62 + 61}) {
        EXPECT_EQ(first[position], 0) << position;
    }
}

TEST(TbccTableset, QuantisesLumaAndClampsTables)
{
    TbccTableset tableset;
    loadOrFail(tableset, makeTbccBlob({2000, 3000, 4000}, 2, -0.5f));
    tableset.setCct(4000.0); // luma (2, -2, 0.5, 1)
    int32_t luma[4] = {};
    // At scale 100 the coefficient 2 is refused with 1 as the second argument and accepted with 2.
    // That gives 2 * 100 = 200, -200 and 0.5 * 100 = 50.
    expectCicSignal([&] { tableset.quantiseLumaCoefficients(100.0f, 1, luma); }, 5, "Luma coefficient too large!");
    tableset.quantiseLumaCoefficients(100.0f, 2, luma);
    EXPECT_EQ(luma[0], 200);
    EXPECT_EQ(luma[1], -200);
    EXPECT_EQ(luma[2], 50);
    std::vector<int32_t> first(4096);
    std::vector<int32_t> second(4096);
    tableset.setCct(2000.0); // values from -0.5 to 0.1464
    tableset.fillHardwareTables(1000, first.data(), second.data());
    // With table values down to -0.5, first[0] and first[63] come out as 0 rather than negative.
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[63], 0);
    EXPECT_EQ(first[64 * 63 + 2], 130); // -0.5 + 0.63 + 0.0002, times 1000
    EXPECT_EQ(second[0], 500);
}

TEST(TbccTableset, NewTablesAreInterpolatedAtAnUnchangedCct)
{
    TbccTableset tableset;
    loadOrFail(tableset, makeTbccBlob({2000, 6000}));
    tableset.setCct(3000.0);
    loadOrFail(tableset, makeTbccBlob({2000, 6000}, 2, 10.0f));
    // Calling setCct again with the same 3000 after loading a new blob must still reinterpolate,
    // so the tables now reflect the 10.0f blob.
    tableset.setCct(3000.0);
    TbccTable first;
    TbccTable second;
    tableset.copyTables(first, second);
    EXPECT_GT(first[0][0], 10.0f);

    tableset.setCct(2000.0);
    // resetToNeutral replaces the tables with constant thirds but keeps the current CCT at 2000.
    tableset.resetToNeutral();
    tableset.copyTables(first, second);
    EXPECT_EQ(first[0][0], static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(tableset.getCurrentCct(), 2000.0);
}

} // namespace
