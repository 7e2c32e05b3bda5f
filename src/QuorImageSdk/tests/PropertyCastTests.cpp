/*
 * Checks how property values convert to C++ targets with castPropertyValue. Each test builds
 * values with makePropertyValue and casts them through the castText helper. The results are
 * compared against a hand-written matrix, against a stated rule table checked at every bound it
 * names, and against the checked numeric cast. The last tests cover which non-numeric targets
 * accept which kinds, and whether a converted text or handle refers to the value's own storage.
 */
#include "ThrownResult.h"

#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Types/NumericCast.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace QuorImageSdk::Metadata {
namespace {

using namespace QuorImageSdk::Types;
using TestSupport::thrownResult;

// The converted value as decimal text (bool as 0 or 1, float by its integral value), or
// nothing when the value does not convert.
template <typename T>
std::optional<std::string> castText(const IPropertyValue& value)
{
    // Value-initialised so that a refused cast leaves no stale contents, although the result is
    // discarded in that case.
    T converted{};
    if (!castPropertyValue(value, converted)) {
        return std::nullopt;
    }
    // std::to_string on a float would give six decimals, such as "1.000000". Printing the integral
    // value gives "1", which matches the integer columns.
    if constexpr (std::is_same_v<T, float>) {
        return std::to_string(static_cast<long long>(converted));
    } else {
        return std::to_string(converted);
    }
}

// Marks a matrix cell where the cast must be refused, so castText gives nullopt.
constexpr const char* kNo = nullptr;

// One source value and the text each of the seven targets must yield, in the same order that the
// test casts them.
struct NumericCastRow {
    // Label passed to SCOPED_TRACE so that a failing cell names its row.
    const char* name;
    SharedPtr<IPropertyValue> value;
    // Expected results for int, unsigned int, unsigned short, unsigned long, long, float, bool.
    const char* expected[7];
};

TEST(PropertyCast, NumericMatrixAtItsBoundaries)
{
    // The float column stops at magnitude 16777216 for int32 and int64, so 16777217 is refused.
    // Casts to int and long keep the low bits: uint32 3000000000 becomes 3000000000 - 4294967296 =
    // -1294967296, and uint64 max becomes -1. An int32 of 40000 is refused as unsigned short,
    // while a uint32 of 40000 converts. Float 1.0 converts only to float, and bool never converts
    // to float.
    const NumericCastRow rows[] = {
        {"bool true", makePropertyValue(true), {"1", "1", "1", "1", "1", kNo, "1"}},
        {"bool false", makePropertyValue(false), {"0", "0", "0", "0", "0", kNo, "0"}},
        {"int8 -128", makePropertyValue(static_cast<signed char>(-128)), {"-128", kNo, kNo, kNo, "-128", "-128", "1"}},
        {"int8 0", makePropertyValue(static_cast<signed char>(0)), {"0", "0", "0", "0", "0", "0", "0"}},
        {"uint8 255",
         makePropertyValue(static_cast<unsigned char>(255)),
         {"255", "255", "255", "255", "255", "255", "1"}},
        {"int16 -1", makePropertyValue(static_cast<short>(-1)), {"-1", kNo, kNo, kNo, "-1", "-1", "1"}},
        {"int16 32767",
         makePropertyValue(static_cast<short>(32767)),
         {"32767", "32767", "32767", "32767", "32767", "32767", "1"}},
        {"uint16 65535",
         makePropertyValue(static_cast<unsigned short>(65535)),
         {"65535", "65535", "65535", "65535", "65535", "65535", "1"}},
        {"int32 -7", makePropertyValue(-7), {"-7", kNo, kNo, kNo, "-7", "-7", "1"}},
        {"int32 32767", makePropertyValue(32767), {"32767", "32767", "32767", "32767", "32767", "32767", "1"}},
        {"int32 40000", makePropertyValue(40000), {"40000", "40000", kNo, "40000", "40000", "40000", "1"}},
        {"int32 16777216",
         makePropertyValue(16777216),
         {"16777216", "16777216", kNo, "16777216", "16777216", "16777216", "1"}},
        {"int32 16777217",
         makePropertyValue(16777217),
         {"16777217", "16777217", kNo, "16777217", "16777217", kNo, "1"}},
        {"int32 -16777216", makePropertyValue(-16777216), {"-16777216", kNo, kNo, kNo, "-16777216", "-16777216", "1"}},
        {"int32 -16777217", makePropertyValue(-16777217), {"-16777217", kNo, kNo, kNo, "-16777217", kNo, "1"}},
        {"int32 min", makePropertyValue(INT32_MIN), {"-2147483648", kNo, kNo, kNo, "-2147483648", kNo, "1"}},
        {"uint32 0", makePropertyValue(0u), {"0", "0", "0", "0", "0", "0", "0"}},
        {"uint32 40000", makePropertyValue(40000u), {"40000", "40000", "40000", "40000", "40000", "40000", "1"}},
        {"uint32 65536", makePropertyValue(65536u), {"65536", "65536", kNo, "65536", "65536", "65536", "1"}},
        {"uint32 16777217",
         makePropertyValue(16777217u),
         {"16777217", "16777217", kNo, "16777217", "16777217", kNo, "1"}},
        {"uint32 3000000000 wraps to int",
         makePropertyValue(3000000000u),
         {"-1294967296", "3000000000", kNo, "3000000000", "3000000000", kNo, "1"}},
        {"int64 -1", makePropertyValue(-1L), {"-1", kNo, kNo, kNo, "-1", "-1", "1"}},
        {"int64 32767", makePropertyValue(32767L), {"32767", "32767", "32767", "32767", "32767", "32767", "1"}},
        {"int64 32768", makePropertyValue(32768L), {"32768", "32768", kNo, "32768", "32768", "32768", "1"}},
        {"int64 16777216",
         makePropertyValue(16777216L),
         {"16777216", "16777216", kNo, "16777216", "16777216", "16777216", "1"}},
        {"int64 16777217",
         makePropertyValue(16777217L),
         {"16777217", "16777217", kNo, "16777217", "16777217", kNo, "1"}},
        {"int64 2147483647",
         makePropertyValue(2147483647L),
         {"2147483647", "2147483647", kNo, "2147483647", "2147483647", kNo, "1"}},
        {"int64 2147483648", makePropertyValue(2147483648L), {kNo, kNo, kNo, "2147483648", "2147483648", kNo, "1"}},
        {"int64 65535", makePropertyValue(65535L), {"65535", "65535", kNo, "65535", "65535", "65535", "1"}},
        {"int64 65536", makePropertyValue(65536L), {"65536", "65536", kNo, "65536", "65536", "65536", "1"}},
        {"int64 4294967295", makePropertyValue(4294967295L), {kNo, kNo, kNo, "4294967295", "4294967295", kNo, "1"}},
        {"int64 4294967296", makePropertyValue(4294967296L), {kNo, kNo, kNo, "4294967296", "4294967296", kNo, "1"}},
        {"int64 -2147483648", makePropertyValue(-2147483648L), {"-2147483648", kNo, kNo, kNo, "-2147483648", kNo, "1"}},
        {"int64 -2147483649", makePropertyValue(-2147483649L), {kNo, kNo, kNo, kNo, "-2147483649", kNo, "1"}},
        {"uint64 0", makePropertyValue(0UL), {"0", "0", "0", "0", "0", "0", "0"}},
        {"uint64 65535", makePropertyValue(65535UL), {"65535", "65535", "65535", "65535", "65535", "65535", "1"}},
        {"uint64 65536", makePropertyValue(65536UL), {"65536", "65536", kNo, "65536", "65536", "65536", "1"}},
        {"uint64 4294967295 wraps to int",
         makePropertyValue(4294967295UL),
         {"-1", "4294967295", kNo, "4294967295", "4294967295", kNo, "1"}},
        {"uint64 4294967296", makePropertyValue(4294967296UL), {kNo, kNo, kNo, "4294967296", "4294967296", kNo, "1"}},
        {"uint64 max wraps to long",
         makePropertyValue(18446744073709551615UL),
         {kNo, kNo, kNo, "18446744073709551615", "-1", kNo, "1"}},
        {"float 1.0", makePropertyValue(1.0f), {kNo, kNo, kNo, kNo, kNo, "1", kNo}},
        {"Rational 1/2", makePropertyValue(Rational(1, 2)), {kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
        {"text 5", makePropertyValue("5"), {kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
        {"Blob", makePropertyValue(Blob()), {kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
        {"UUID", makePropertyValue(UUID()), {kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
        {"BlobArray", makePropertyValue(BlobArray()), {kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
        {"FloatArray", makePropertyValue(FloatArray()), {kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
        {"UInt16Array", makePropertyValue(UInt16Array()), {kNo, kNo, kNo, kNo, kNo, kNo, kNo}},
    };
    // For every row, all seven targets are tried. The per-cell traces name the row and the target
    // of any mismatch.
    for (const NumericCastRow& row : rows) {
        SCOPED_TRACE(row.name);
        // This order has to match both expected[] and targets[]. Reordering any one of the three
        // would pair a result with the wrong column.
        const std::optional<std::string> results[] = {
            castText<int>(*row.value),
            castText<unsigned int>(*row.value),
            castText<unsigned short>(*row.value),
            castText<unsigned long>(*row.value),
            castText<long>(*row.value),
            castText<float>(*row.value),
            castText<bool>(*row.value),
        };
        const char* const targets[] = {"int",   "unsigned int", "unsigned short", "unsigned long", "long",
                                       "float", "bool"};
        // The value 7 is the number of target columns, the same as the length of expected[].
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(targets[i]);
            // A null expected pointer means the cast must fail. Any other pointer gives the exact
            // text it must produce.
            EXPECT_EQ(results[i], row.expected[i] ? std::optional<std::string>(row.expected[i]) : std::nullopt);
        }
    }
}

// The numeric conversion table as the metadata model states it, cell by cell: per visited integer
// type, for the targets int, unsigned int, unsigned short, unsigned long, long, float and bool,
// "yes" (every value converts), "no" or the condition that names exactly the values that convert.
struct StatedCastRow {
    // Source type name, used only for the trace.
    const char* type;
    // Each cell must be "no", start with "yes", start with "v >= " or "v <= ", or have the form "a
    // <= v <= b", because statedInterval reads only those shapes.
    const char* cells[7];
};

// Rows follow the order in which the test below instantiates expectStatedRow. A "yes" cell with a
// remark, such as "yes, no range test", still reads as unbounded; the remark only documents that
// the value wraps.
constexpr StatedCastRow kStatedCastTable[] = {
    {"bool", {"yes (0 or 1)", "yes", "yes", "yes", "yes", "no", "yes"}},
    {"int8_t", {"yes", "v >= 0", "v >= 0", "v >= 0", "yes", "yes", "yes"}},
    {"uint8_t", {"yes", "yes", "yes", "yes", "yes", "yes", "yes"}},
    {"int16_t", {"yes", "v >= 0", "v >= 0", "v >= 0", "yes", "yes", "yes"}},
    {"uint16_t", {"yes", "yes", "yes", "yes", "yes", "yes", "yes"}},
    {"int32_t", {"yes", "v >= 0", "0 <= v <= 32767", "v >= 0", "yes", "-16777216 <= v <= 16777216", "yes"}},
    {"uint32_t", {"yes, no range test", "yes", "v <= 65535", "yes", "yes", "v <= 16777216", "yes"}},
    {"int64_t",
     {"-2147483648 <= v <= 2147483647", "0 <= v <= 2147483647", "0 <= v <= 32767", "v >= 0", "yes",
      "-16777216 <= v <= 16777216", "yes"}},
    {"uint64_t",
     {"v <= 4294967295", "v <= 4294967295", "v <= 65535", "yes", "yes, no range test", "v <= 16777216", "yes"}},
};

using Wide = __int128;

// The values from lowest to highest that a cell lets convert; none when lowest > highest.
struct Interval {
    // Inclusive lower end of the accepted values.
    Wide lowest;
    // Inclusive upper end of the accepted values.
    Wide highest;
};

// 2^100 lies beyond every 64-bit value, so an interval end equal to plus or minus this has no
// effect on the test. Bounds equal to it are also skipped when probe values are collected.
constexpr Wide kUnbounded = Wide(1) << 100;

// Reads an optional leading '-' followed by decimal digits. There is no other validation, and
// empty text gives 0.
Wide parseWide(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    Wide value = 0;
    for (const char c : text.substr(negative ? 1 : 0)) {
        // Accumulates in 128 bits, so parsing the uint64 and int64 limits cannot overflow.
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Turns one cell into its inclusive interval. The order of the checks matters: the "yes" prefix is
// tested first, so remarks after it are ignored.
Interval statedInterval(std::string_view cell)
{
    if (cell.substr(0, 3) == "yes") {
        return {-kUnbounded, kUnbounded};
    }
    if (cell == "no") {
        // The interval lowest 1, highest 0 is empty, so no value lies inside it.
        return {1, 0};
    }
    if (cell.substr(0, 5) == "v >= ") {
        return {parseWide(cell.substr(5)), kUnbounded};
    }
    if (cell.substr(0, 5) == "v <= ") {
        return {-kUnbounded, parseWide(cell.substr(5))};
    }
    // The text ' <= v <= ' is 9 characters long, so the upper bound starts at lowEnd + 9.
    const size_t lowEnd = cell.find(" <= v <= ");
    return {parseWide(cell.substr(0, lowEnd)), parseWide(cell.substr(lowEnd + 9))};
}

// Renders a 128-bit integer in decimal, because std::to_string has no overload for __int128.
std::string wideText(Wide value)
{
    if (value < 0) {
        return "-" + wideText(-value);
    }
    std::string digits;
    // The do-while loop produces "0" for zero instead of an empty string.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// What a converted integer becomes in a target of `bits` bits: its low bits, read as two's
// complement when the target is signed.
Wide lowBits(Wide value, int bits, bool isSigned)
{
    // The target's range size is 2^bits. At 64 bits this still fits in the 128-bit type.
    const Wide modulus = Wide(1) << bits;
    // The double modulo maps negative values into the range [0, modulus). For example, -1 with 64
    // bits gives 18446744073709551615.
    Wide low = ((value % modulus) + modulus) % modulus;
    // Values in the upper half wrap negative for signed targets. For example, 3000000000 with 32
    // bits is at least 2^31 and becomes -1294967296.
    return isSigned && low >= modulus / 2 ? low - modulus : low;
}

// The text castText gives for a value of the visited type that converts to target column.
std::string statedConversion(Wide value, size_t column)
{
    // The column order is int, unsigned int, unsigned short, unsigned long, long, float, bool, the
    // same order castText is called in.
    switch (column) {
    case 0:
        return wideText(lowBits(value, 32, true));
    case 1:
        return wideText(lowBits(value, 32, false));
    case 2:
        return wideText(lowBits(value, 16, false));
    case 3:
        return wideText(lowBits(value, 64, false));
    case 4:
        return wideText(lowBits(value, 64, true));
    case 5:
        // No wrapping is applied for float. Stated float cells allow only magnitudes up to
        // 16777216, and castText prints the float's integral value, which is the number itself.
        return wideText(value);
    default:
        // For bool, any non-zero value reads as true and is printed as "1".
        return value != 0 ? "1" : "0";
    }
}

// Checks one stated row against real casts from Source. Probe values come from the cell bounds and
// fixed limits, and each probe's result in every column is compared with what its cell predicts.
template <typename Source>
void expectStatedRow(const StatedCastRow& row)
{
    SCOPED_TRACE(row.type);
    // Widened so that probes outside the source range can be filtered out without overflow.
    const Wide least = std::numeric_limits<Source>::min();
    const Wide most = std::numeric_limits<Source>::max();
    // Every bound of the row's cells and its neighbours, the type's own limits and the limits of
    // the targets.
    std::set<Wide> values = {least, most, 0, 1, -1};
    for (const char* cell : row.cells) {
        const Interval interval = statedInterval(cell);
        for (const Wide bound : {interval.lowest, interval.highest}) {
            // Infinite ends of an interval give no probe. Every finite bound is probed together
            // with both of its neighbours.
            if (bound != kUnbounded && bound != -kUnbounded) {
                values.insert({bound - 1, bound, bound + 1});
            }
        }
    }
    // Target limits from 32767 up to int64 max are probed, along with the value above each and the
    // mirrored negatives. For int64 max, -limit - 1 is int64 min.
    for (const Wide limit :
         {Wide(32767), Wide(65535), Wide(2147483647), Wide(4294967295LL), Wide(std::numeric_limits<int64_t>::max())}) {
        values.insert({limit, limit + 1, -limit - 1, -limit - 2});
    }
    for (const Wide value : values) {
        // Probes that Source cannot hold are skipped. For bool this leaves only 0 and 1.
        if (value < least || value > most) {
            continue;
        }
        SCOPED_TRACE(wideText(value));
        const SharedPtr<IPropertyValue> visited = makePropertyValue(static_cast<Source>(value));
        const std::optional<std::string> results[] = {
            castText<int>(*visited),           castText<unsigned int>(*visited), castText<unsigned short>(*visited),
            castText<unsigned long>(*visited), castText<long>(*visited),         castText<float>(*visited),
            castText<bool>(*visited),
        };
        for (size_t column = 0; column < 7; ++column) {
            SCOPED_TRACE(row.cells[column]);
            const Interval interval = statedInterval(row.cells[column]);
            // The cell's interval alone decides whether the cast should succeed. If it does,
            // statedConversion gives the exact text expected.
            const bool converts = interval.lowest <= value && value <= interval.highest;
            EXPECT_EQ(results[column],
                      converts ? std::optional<std::string>(statedConversion(value, column)) : std::nullopt)
                << "target column " << column;
        }
    }
}

// Every row of the stated table at every bound it names, at the limits of the visited type and of
// the targets, each with its neighbours: the value converts exactly when its cell says so, to its
// low bits (or to 0 or 1 for bool, or the same number as a float).
TEST(PropertyCast, EveryCellOfTheStatedTableAtItsBoundsAndTheLimits)
{
    // Each template argument must be the type named by its table row. A mismatch would test the
    // row's rules against the wrong type.
    expectStatedRow<bool>(kStatedCastTable[0]);
    expectStatedRow<int8_t>(kStatedCastTable[1]);
    expectStatedRow<uint8_t>(kStatedCastTable[2]);
    expectStatedRow<int16_t>(kStatedCastTable[3]);
    expectStatedRow<uint16_t>(kStatedCastTable[4]);
    expectStatedRow<int32_t>(kStatedCastTable[5]);
    expectStatedRow<uint32_t>(kStatedCastTable[6]);
    expectStatedRow<int64_t>(kStatedCastTable[7]);
    expectStatedRow<uint64_t>(kStatedCastTable[8]);
}

// The property cast of a 64-bit value to int refuses what does not fit, where the checked cast
// of a number throws; the cast of an unsigned 32-bit value wraps without complaint.
TEST(PropertyCast, RefusalIsSilentWhileTheCheckedCastThrows)
{
    // The sentinel 17 shows whether a refused cast writes to its output.
    int out = 17;
    EXPECT_FALSE(castPropertyValue(*makePropertyValue(3000000000L), out));
    EXPECT_EQ(out, 17) << "untouched on refusal";
    // thrownResult catches the Result that checkedCastToInt throws, so its code and message can be
    // compared.
    EXPECT_EQ(thrownResult([] { checkedCastToInt(3000000000LL); }),
              Result(1, "Failed to cast value '3000000000' to i."));
    EXPECT_TRUE(castPropertyValue(*makePropertyValue(3000000000u), out));
    // This is 3000000000 - 2^32, the same wrap the matrix shows for uint32 to int.
    EXPECT_EQ(out, -1294967296);
}

// Recognises which kind a visited value is, to tell the non-numeric targets apart.
template <typename T>
bool converts(const IPropertyValue& value)
{
    // Reads only the visitor's ok flag, not the converted value. That is enough to see which kinds
    // a target takes.
    detail::PropertyCastVisitor<T> visitor;
    value.accept(visitor);
    return visitor.ok;
}

TEST(PropertyCast, NonNumericTargetsAcceptOnlyTheirOwnType)
{
    const uint8_t bytes[] = {1, 2};
    const float floats[] = {1.0f};
    const uint16_t numbers[] = {1};
    // Each index from 0 to 6 is the one kind its target must accept. Indexes 7 to 9 (int, float,
    // bool) must be refused by every non-numeric target.
    const SharedPtr<IPropertyValue> values[] = {
        makePropertyValue("text"),
        makePropertyValue(Rational(1, 2)),
        makePropertyValue(UUID()),
        makePropertyValue(Blob(bytes, 2)),
        makePropertyValue(BlobArray()),
        makePropertyValue(FloatArray(floats, 1)),
        makePropertyValue(UInt16Array(numbers, 1)),
        makePropertyValue(5),
        makePropertyValue(1.0f),
        makePropertyValue(true),
    };
    for (size_t kind = 0; kind < std::size(values); ++kind) {
        SCOPED_TRACE(values[kind]->getTypeName());
        const IPropertyValue& value = *values[kind];
        // Both std::string and std::string_view accept only the text value at index 0.
        EXPECT_EQ(converts<std::string>(value), kind == 0);
        EXPECT_EQ(converts<std::string_view>(value), kind == 0);
        EXPECT_EQ(converts<Rational>(value), kind == 1);
        EXPECT_EQ(converts<UUID>(value), kind == 2);
        EXPECT_EQ(converts<Blob>(value), kind == 3);
        EXPECT_EQ(converts<BlobArray>(value), kind == 4);
        EXPECT_EQ(converts<FloatArray>(value), kind == 5);
        EXPECT_EQ(converts<UInt16Array>(value), kind == 6);
    }
}

TEST(PropertyCast, ConvertedTextsAndHandlesComeFromTheValue)
{
    const SharedPtr<IPropertyValue> text = makePropertyValue("abc");
    std::string copy;
    std::string_view view;
    ASSERT_TRUE(castPropertyValue(*text, copy));
    ASSERT_TRUE(castPropertyValue(*text, view));
    EXPECT_EQ(copy, "abc");
    EXPECT_EQ(view, "abc");
    std::string_view again;
    ASSERT_TRUE(castPropertyValue(*text, again));
    // Two casts to string_view return the same data pointer, so the view refers to the value's
    // stored characters. The view stays valid only while the value lives.
    EXPECT_EQ(view.data(), again.data()) << "a view of the value's own characters";

    const uint8_t bytes[] = {1, 2};
    const Blob blob(bytes, 2);
    Blob shared;
    ASSERT_TRUE(castPropertyValue(*makePropertyValue(blob), shared));
    // Comparing data pointers shows that the cast Blob refers to the same bytes as the Blob the
    // value was made from.
    EXPECT_EQ(shared.data(), blob.data()) << "the handle shares the bytes";

    Rational rational(0, 1);
    ASSERT_TRUE(castPropertyValue(*makePropertyValue(Rational(-2, 4)), rational));
    // The cast result compares equal to Rational(-1, 2) even though the value was made as -2/4.
    EXPECT_EQ(rational, Rational(-1, 2));
}

} // namespace
} // namespace QuorImageSdk::Metadata
