/*
 * Tests QLut, which maps linear values to codes and back, and QLutLogTable, which encodes on a log
 * curve above a black level. QLut codes equal linear values below 1024 and then gain 512 codes per
 * octave. The single-value qlutEncode and qlutDecode are checked against whole tables filled by
 * QLut types 0 to 3, and round trips check that each code decodes into its own range. QLutLogTable
 * builds knots from its encoding and decodes or fills an inverse table from them. Both classes
 * signal through CicSignal on unknown types or output tables that are too short.
 */
#include "ExpectCicSignal.h"
#include "lutFunc/cicQLut.h"
#include "lutFunc/cicQLutLogTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

std::vector<int32_t> tableOf(unsigned type)
{
    const QLut lut(type);
    // Entries start at -1 so any slot fillTable leaves untouched fails the comparisons.
    std::vector<int32_t> table(lut.getTableLength(), -1);
    lut.fillTable(table);
    return table;
}

TEST(QLut, EncodeAndDecodeOfSingleValues)
{
    // From 1024 each octave takes 512 codes, so 1024..2047 map to 1024..1535, two linear values
    // per code. 65535 closes the sixth octave above 1024 and maps to 1024 + 6*512 - 1 = 4095.
    const std::pair<uint32_t, int32_t> encodes[] = {{1024, 1024}, {1025, 1024},  {2047, 1535},  {2048, 1536},
                                                    {4095, 2047}, {65535, 4095}, {262143, 5119}};
    for (const auto& [linear, code] : encodes) {
        EXPECT_EQ(qlutEncode(linear), code) << "linear " << linear;
    }
    // Decoding lands inside the code's linear range: code 1535 covers 2046..2047 and gives 2046,
    // and code 1536 covers 2048..2051 and gives 2049.
    const std::pair<uint32_t, int32_t> decodes[] = {{1023, 1023}, {1024, 1024},  {1535, 2046},
                                                    {1536, 2049}, {4095, 65503}, {5119, 262015}};
    for (const auto& [code, linear] : decodes) {
        EXPECT_EQ(qlutDecode(code), linear) << "code " << code;
    }
}

TEST(QLut, TablesHaveTheirLengthsAndEndValues)
{
    // Types 0 and 2 are encode tables indexed by linear value over 18 and 16 bits; types 1 and 3
    // are the matching decode tables, one entry per code up to 5119 and 4095.
    const std::pair<unsigned, size_t> lengths[] = {{0, 262144}, {1, 5120}, {2, 65536}, {3, 4096}};
    for (const auto& [type, length] : lengths) {
        EXPECT_EQ(QLut(type).getTableLength(), length) << "type " << type;
    }
    EXPECT_EQ(tableOf(2)[65535], 4095);
    EXPECT_EQ(tableOf(3)[4095], 65503);
    EXPECT_EQ(tableOf(0)[262143], 5119);
    EXPECT_EQ(tableOf(1)[5119], 262015);
    EXPECT_FALSE(QLut(0).isInverse());
    EXPECT_TRUE(QLut(3).isInverse());
}

TEST(QLut, TablesAgreeWithTheSingleValueFunctionsOnTheirWholeRanges)
{
    // ASSERT stops each sweep at the first mismatch instead of reporting up to 262144 failures.
    for (unsigned type : {0U, 2U}) {
        const std::vector<int32_t> table = tableOf(type);
        for (uint32_t linear = 0; linear < table.size(); ++linear) {
            ASSERT_EQ(table[linear], qlutEncode(linear)) << "type " << type << " linear " << linear;
        }
    }
    for (unsigned type : {1U, 3U}) {
        const std::vector<int32_t> table = tableOf(type);
        for (uint32_t code = 0; code < table.size(); ++code) {
            ASSERT_EQ(table[code], qlutDecode(code)) << "type " << type << " code " << code;
        }
    }
}

TEST(QLut, EveryCodeDecodesIntoItsOwnRangeOfLinearValues)
{
    // Codes up to 11775 decode within the int32 range.
    for (uint32_t code = 0; code <= 11775; ++code) {
        ASSERT_EQ(qlutEncode(static_cast<uint32_t>(qlutDecode(code))), static_cast<int32_t>(code)) << "code " << code;
    }
    // For every 18-bit linear value, encoding, decoding and encoding again gives the same code, so
    // a decoded value never leaves its code's range.
    for (uint32_t linear = 0; linear < (1U << 18); ++linear) {
        ASSERT_EQ(qlutEncode(static_cast<uint32_t>(qlutDecode(static_cast<uint32_t>(qlutEncode(linear))))),
                  qlutEncode(linear))
            << "linear " << linear;
    }
}

TEST(QLut, DecodeSaturatesInsteadOfOverflowing)
{
    // 2^31 encodes to 1024 + 21*512 = 11776, so code 11776 would decode past the int32 range and
    // returns INT32_MAX; 11775 still decodes to (2047 << 20) - 1.
    EXPECT_EQ(qlutDecode(11775), (2047 << 20) - 1);
    EXPECT_EQ(qlutDecode(11776), kInt32Max);
    EXPECT_EQ(qlutDecode(40000), kInt32Max);
    EXPECT_EQ(qlutDecode(std::numeric_limits<uint32_t>::max()), kInt32Max);
    // Encode accepts the full uint32 range: 2^32 - 1 ends octave 31, giving 1024 + 22*512 - 1 =
    // 12287.
    EXPECT_EQ(qlutEncode(std::numeric_limits<uint32_t>::max()), 12287);
    EXPECT_EQ(qlutEncode(1U << 31), 11776);
}

TEST(QLut, RefusesUnknownTypesAndShortTables)
{
    // Type 4 is refused by the constructor; type 3 needs 4096 entries, so a 4095-entry table is
    // refused.
    expectCicSignal([] { QLut(4); }, ErrorCodeIllegalValue, "Unknown QLut type!");
    std::vector<int32_t> table(4095);
    expectCicSignal([&] { QLut(3).fillTable(table); }, ErrorCodeIllegalValue, "QLut table too short");
}

TEST(QLutLogTable, EncodeStartsAtTheBlackLevelAndGains512CodesPerOctave)
{
    // With 18 bits the table covers 262144 values. Values up to the black level 230 give code 0,
    // and from 1024 codes gain 512 per octave: 1024 gives 1024, 2048 gives 1536, and 262143 gives
    // 5120.
    const QLutLogTable table(18, 230.0);
    EXPECT_EQ(table.getSize(), 262144U);
    const std::pair<size_t, int32_t> cases[] = {{0, 0},       {229, 0},     {230, 0},      {231, 3},
                                                {1024, 1024}, {2048, 1536}, {262143, 5120}};
    for (const auto& [linear, code] : cases) {
        EXPECT_EQ(table.encode(linear), code) << "linear " << linear;
    }
    std::vector<int32_t> values(table.getSize());
    table.fillTable(values);
    EXPECT_EQ(values[231], 3);
    EXPECT_EQ(values[262143], 5120);
    std::vector<int32_t> shortTable(1000);
    expectCicSignal([&] { table.fillTable(shortTable); }, ErrorCodeIllegalValue, "Log table too short");
}

TEST(QLutLogTable, ToeFollowsTheBlackLevelWithinItsRange)
{
    // Black 0 gives a toe of 81 and a negative black gives the same. Black 300 gives toe 0; the
    // sampled values above it then follow round(512 * log2(x / 256)), and 299 encodes to 0.
    EXPECT_NEAR(QLutLogTable(18, 0.0).getToe(), 81.0, 1e-12);
    EXPECT_EQ(QLutLogTable(18, -10.0).getToe(), QLutLogTable(18, 0.0).getToe());
    const QLutLogTable highBlack(18, 300.0);
    EXPECT_EQ(highBlack.getToe(), 0.0);
    EXPECT_EQ(highBlack.encode(299), 0);
    for (size_t x : {300U, 301U, 700U, 1023U, 5000U}) {
        EXPECT_EQ(highBlack.encode(x), std::lround(512.0 * std::log2(x / 256.0))) << "linear " << x;
    }
}

TEST(QLutLogTable, KnotsAndDecodeInvertTheEncodeOverTheWholeRange)
{
    const QLutLogTable table(18, 230.0);
    QLutLogKnots knots;
    table.buildKnots(knots);
    // maxCode is the top code 5120, the first knot sits at the black level and the last at the
    // largest 18-bit value; a code above maxCode decodes to 0.
    EXPECT_EQ(knots.maxCode, 5120.0);
    EXPECT_EQ(knots.codes.front(), 0.0);
    EXPECT_EQ(knots.linear.front(), 230.0);
    EXPECT_EQ(knots.linear.back(), 262143.0);
    EXPECT_EQ(table.decode(0), 230);
    EXPECT_EQ(table.decode(5121), 0);

    // The inverse table needs maxCode + 1 = 5121 entries, which is why 5120 is refused below.
    std::vector<int32_t> inverse(5121, -1);
    table.fillInverseTable(inverse);
    EXPECT_EQ(inverse[0], 230);
    EXPECT_EQ(inverse[5120], 262143);
    EXPECT_EQ(inverse[1024], table.decode(1024));
    // Every code the encoder produces decodes to a value that encodes back to it.
    for (size_t k = 0; k < knots.codes.size(); ++k) {
        const auto code = static_cast<size_t>(knots.codes[k]);
        ASSERT_EQ(table.encode(static_cast<size_t>(inverse[code])), static_cast<int32_t>(code)) << "code " << code;
    }
    std::vector<int32_t> shortInverse(5120);
    expectCicSignal([&] { table.fillInverseTable(shortInverse); }, ErrorCodeIllegalValue,
                    "Inverse log table too short");
}

// A black level above every linear value gives one run of code 0, whose knot is the last linear
// value: decoding code 0 gives it, not the 0 the output started with.
TEST(QLutLogTable, OneKnotDecodesToItsLinearValue)
{
    // With maxCode 0, a one-entry inverse table is long enough here.
    const QLutLogTable table(2, 1000.0);
    QLutLogKnots knots;
    table.buildKnots(knots);
    ASSERT_EQ(knots.codes.size(), 1u);
    EXPECT_EQ(knots.linear[0], 3.0);
    EXPECT_EQ(table.decode(0), 3);
    EXPECT_EQ(table.decode(1), 0);
    std::vector<int32_t> inverse(1, -1);
    table.fillInverseTable(inverse);
    EXPECT_EQ(inverse[0], 3);
}

} // namespace
} // namespace camera_image_core
