/*
 * Tests the text writers and parsers for bool, float, rational, integer, UUID, Blob and arrays of
 * Blobs, floats and uint16 values. Writers run into an ostringstream through written, and parserOf
 * pairs each parser with a writer, so an accepted text is judged by the full form written back
 * from what was read. The writer tests fix when long blobs and arrays shorten to a head, a count
 * marker and a tail. The parser tests fix each grammar, show that a refusal leaves the out value
 * alone and that a refused allocation surfaces as std::bad_alloc, and show that memory grows with
 * the text for unseparated floats.
 */
#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Types/ValueTextForms.h"
#include "RefusedAllocations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace QuorImageSdk::Types {
namespace {

// A Blob of size bytes counting up from first and wrapping past 0xff; countingBlob(2, 0xfe) holds
// fe ff and countingBlob(100) holds 00 to 63.
Blob countingBlob(size_t size, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return Blob(bytes.data(), bytes.size());
}

// Returns everything write put into a fresh ostringstream.
template <typename Write>
std::string written(Write write)
{
    std::ostringstream stream;
    write(stream);
    return stream.str();
}

// Full, unabbreviated hex of count bytes starting at from; callers keep from + count within the
// Blob, so hexOf(long80b, 64, 16) is its last 16 bytes.
std::string hexOf(const Blob& blob, size_t from, size_t count)
{
    return written([&](std::ostream& s) { writeBlobText(s, Blob(blob.data() + from, count), false); });
}

TEST(ValueTextWriters, ScalarForms)
{
    EXPECT_EQ(written([](std::ostream& s) { writeBoolText(s, true); }), "true");
    EXPECT_EQ(written([](std::ostream& s) { writeBoolText(s, false); }), "false");
    EXPECT_EQ(written([](std::ostream& s) { writeFloatText(s, 1.5f); }), "1.500000");
    EXPECT_EQ(written([](std::ostream& s) { writeFloatText(s, -0.1f); }), "-0.100000");
    // NaN is written as NaN whatever its sign, infinity keeps its sign as INF or -INF, and other
    // floats get six decimals.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(written([](std::ostream& s) { writeFloatText(s, std::numeric_limits<float>::quiet_NaN()); }), "NaN");
    EXPECT_EQ(written([](std::ostream& s) { writeFloatText(s, -std::numeric_limits<float>::quiet_NaN()); }), "NaN");
    EXPECT_EQ(written([](std::ostream& s) { writeFloatText(s, kInfinity); }), "INF");
    EXPECT_EQ(written([](std::ostream& s) { writeFloatText(s, -kInfinity); }), "-INF");
    // A rational is written reduced with the sign moved to the numerator, so 4/-6 becomes -2/3; a
    // zero denominator is written as given, 3/0.
    EXPECT_EQ(written([](std::ostream& s) { writeRationalText(s, Rational(4, -6)); }), "-2/3");
    EXPECT_EQ(written([](std::ostream& s) { writeRationalText(s, Rational(3, 0)); }), "3/0");
    // 8-bit integers are written as numbers, not as characters.
    EXPECT_EQ(written([](std::ostream& s) { writeIntegerText(s, int8_t(-5)); }), "-5");
    EXPECT_EQ(written([](std::ostream& s) { writeIntegerText(s, uint8_t(200)); }), "200");
    EXPECT_EQ(written([](std::ostream& s) { writeUuidText(s, UUID("FA7D96E2-6D19-11EA-BC55-0242AC130003")); }),
              "fa7d96e2-6d19-11ea-bc55-0242ac130003");
}

TEST(ValueTextWriters, ByteAndArrayFullForms)
{
    const Blob blobs[] = {countingBlob(2, 0xfe), Blob(), countingBlob(1, 0x0a)};
    const float floats[] = {1.0f, -2.5f};
    const uint16_t numbers[] = {0, 65535, 7};
    // Blob hex is lowercase with no separators; array elements are joined by one space, so the
    // empty middle Blob leaves two spaces between feff and 0a.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobText(s, blobs[0], false); }), "feff");
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobText(s, Blob(), false); }), "");
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(blobs, 3), false); }), "feff  0a")
        << "an empty Blob writes no word";
    // An empty array writes nothing, abbreviated or not.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(), true); }), "");
    EXPECT_EQ(written([&](std::ostream& s) { writeFloatArrayText(s, FloatArray(floats, 2), false); }),
              "1.000000 -2.500000");
    EXPECT_EQ(written([&](std::ostream& s) { writeFloatArrayText(s, FloatArray(), false); }), "");
    EXPECT_EQ(written([&](std::ostream& s) { writeUInt16ArrayText(s, UInt16Array(numbers, 3), false); }), "0 65535 7");
}

TEST(ValueTextWriters, LongBlobIsAbbreviatedOnlyWhenAskedAndAbove64Bytes)
{
    const Blob hundred = countingBlob(100);
    // The abbreviated form is the first 16 bytes, ..[size].., then the last 16; for 100 bytes the
    // tail is bytes 84 to 99, 0x54 to 0x63.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobText(s, hundred, true); }),
              "000102030405060708090a0b0c0d0e0f..[100]..5455565758595a5b5c5d5e5f60616263");
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobText(s, hundred, false); }), hexOf(hundred, 0, 100));
    const Blob sixtyFour = countingBlob(64);
    // At exactly 64 bytes the full form is written even when abbreviation is asked for.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobText(s, sixtyFour, true); }), hexOf(sixtyFour, 0, 64));
}

TEST(ValueTextWriters, LongArraysAreAbbreviatedAbove64Elements)
{
    std::vector<uint16_t> numbers(65);
    std::iota(numbers.begin(), numbers.end(), uint16_t(0));
    // Expected for 65 numbers: 0 to 15, the marker with the count, then the last 16, 49 to 64,
    // with no space on either side of the marker.
    std::string expected;
    for (int i = 0; i < 16; ++i) {
        expected += i ? " " : "";
        expected += std::to_string(i);
    }
    expected += "..[65]..";
    for (int i = 49; i < 65; ++i) {
        expected += i > 49 ? " " : "";
        expected += std::to_string(i);
    }
    EXPECT_EQ(written([&](std::ostream& s) { writeUInt16ArrayText(s, UInt16Array(numbers.data(), 65), true); }),
              expected);
    // 64 elements is not above the limit, so asking for abbreviation changes nothing.
    const std::string full64 =
        written([&](std::ostream& s) { writeUInt16ArrayText(s, UInt16Array(numbers.data(), 64), false); });
    EXPECT_EQ(written([&](std::ostream& s) { writeUInt16ArrayText(s, UInt16Array(numbers.data(), 64), true); }),
              full64);

    // Floats abbreviate the same way, with only the element count in the marker.
    const std::vector<float> floats(65, 0.5f);
    const std::string text =
        written([&](std::ostream& s) { writeFloatArrayText(s, FloatArray(floats.data(), 65), true); });
    std::string sixteen;
    for (int i = 0; i < 16; ++i) {
        sixteen += i ? " 0.500000" : "0.500000";
    }
    EXPECT_EQ(text, sixteen + "..[65].." + sixteen);
}

TEST(ValueTextWriters, BlobArrayIsAbbreviatedByItsFirstBlob)
{
    const Blob long80a = countingBlob(80);
    const Blob long80b = countingBlob(80, 0x80);
    const Blob blobs[] = {long80a, countingBlob(80, 0x40), long80b};
    // Whether a BlobArray is shortened depends only on its first Blob being above 64 bytes; the
    // short form is the first 16 bytes of the first Blob, a count x size marker, and the last 16
    // bytes of the last Blob, here from offset 64 of long80b.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(blobs, 3), true); }),
              hexOf(long80a, 0, 16) + "..[3x80].." + hexOf(long80b, 64, 16));

    const Blob shortFirst[] = {countingBlob(10), countingBlob(100)};
    // With a first Blob of 10 bytes every Blob is written in full, the 100-byte one included.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(shortFirst, 2), true); }),
              hexOf(shortFirst[0], 0, 10) + " " + hexOf(shortFirst[1], 0, 100))
        << "only the first Blob decides";
}

// The last Blob may be shorter than the 16 bytes the abbreviation shows: only its own bytes
// are written (run under AddressSanitizer, a read past them would fail the test run).
TEST(ValueTextWriters, AbbreviatedBlobArrayWritesAtMostTheLastBlobsBytes)
{
    const Blob first = countingBlob(80);
    const Blob shortLast[] = {first, countingBlob(5, 0xa0)};
    // The size after x is the last Blob's, 5 here, and only its five bytes follow the marker.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(shortLast, 2), true); }),
              hexOf(first, 0, 16) + "..[2x5]..a0a1a2a3a4");
    const Blob emptyLast[] = {first, Blob()};
    // An empty last Blob leaves nothing after the marker.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(emptyLast, 2), true); }),
              hexOf(first, 0, 16) + "..[2x0]..");
    const Blob onlyOne[] = {first};
    // A single Blob is both first and last, so head and tail come from the same 80 bytes.
    EXPECT_EQ(written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(onlyOne, 1), true); }),
              hexOf(first, 0, 16) + "..[1x80].." + hexOf(first, 64, 16));
}

// Each parser by name, answering with the written form of what it read.
using TextParser = std::function<bool(const std::string& text, std::string& writtenBack)>;

// Wraps a parse function and a writer into a TextParser: the text goes in with its size and c_str,
// the value starts from initialCastValue<T>(), and writtenBack is set only when the parse
// succeeds.
template <typename T, typename Write>
TextParser parserOf(bool (*parse)(size_t, const char*, T&), Write write)
{
    return [parse, write](const std::string& text, std::string& writtenBack) {
        T value = Metadata::detail::initialCastValue<T>();
        if (!parse(text.size(), text.c_str(), value)) {
            return false;
        }
        writtenBack = written([&](std::ostream& s) { write(s, value); });
        return true;
    };
}

struct ParseCase {
    const char* parser;
    std::string text;
    const char* expected; // written form of the result; null when the text is refused
};

TEST(ValueTextParsers, AcceptExactlyTheWrittenFormsAndTheirStatedVariants)
{
    // Writers that take an abbreviation flag get false here, so every accepted value is compared
    // in its full form.
    const std::map<std::string, TextParser> parsers = {
        {"bool", parserOf<bool>(parseBoolText, writeBoolText)},
        {"uuid", parserOf<UUID>(parseUuidText, writeUuidText)},
        {"blob", parserOf<Blob>(parseBlobText, [](std::ostream& s, const Blob& v) { writeBlobText(s, v, false); })},
        {"int64", parserOf<int64_t>(parseInt64Text, [](std::ostream& s, int64_t v) { writeIntegerText(s, v); })},
        {"rational", parserOf<Rational>(parseRationalText, writeRationalText)},
        {"uint16s",
         parserOf<UInt16Array>(parseUInt16ArrayText,
                               [](std::ostream& s, const UInt16Array& v) { writeUInt16ArrayText(s, v, false); })},
        {"blobs", parserOf<BlobArray>(parseBlobArrayText,
                                      [](std::ostream& s, const BlobArray& v) { writeBlobArrayText(s, v, false); })},
        {"float", parserOf<float>(parseFloatText, writeFloatText)},
        {"floats",
         parserOf<FloatArray>(parseFloatArrayText,
                              [](std::ostream& s, const FloatArray& v) { writeFloatArrayText(s, v, false); })},
    };
    // No parser here takes trailing whitespace; int64, rational and float take it in front, and a
    // rational also takes it after its slash but not before. bool is exactly lowercase true or
    // false. int64 reads an empty text as 0 and refuses anything past 9223372036854775807. A
    // rational missing its numerator reads 0, reduced to 0/1, and one missing its denominator
    // keeps 0. float takes NaN, INF and -INF in capitals or lowercase, but not +INF, Infinity or
    // -NaN. Arrays split on runs of whitespace; an empty text is an empty uint16 or Blob array but
    // is refused for floats, and 1-2 reads as two floats.
    const ParseCase cases[] = {
        {"bool", "true", "true"},
        {"bool", "false", "false"},
        {"bool", "True", nullptr},
        {"bool", "1", nullptr},
        {"bool", "true ", nullptr},
        {"bool", "", nullptr},
        {"uuid", "FA7D96E2-6D19-11EA-BC55-0242AC130003", "fa7d96e2-6d19-11ea-bc55-0242ac130003"},
        {"uuid", "-fa7d96e2-6d19-11ea-bc550242ac130003", "fa7d96e2-6d19-11ea-bc55-0242ac130003"},
        {"uuid", "fa7d96e2--6d19-11eabc55-0242ac130003", nullptr},
        {"uuid", "fa7d96e26d19-11ea-bc55-0242ac130003-", nullptr},
        {"uuid", "fa7d96e2-6d19-11ea-bc55-0242ac13000", nullptr},
        {"uuid", "fa7d96e2-6d19-11ea-bc55-0242ac13000g", nullptr},
        {"blob", "0aFF", "0aff"},
        {"blob", "", ""},
        {"blob", "abc", nullptr},
        {"blob", "zz", nullptr},
        {"blob", "0a ff", nullptr},
        {"int64", "+42", "42"},
        {"int64", " -7", "-7"},
        {"int64", "", "0"},
        {"int64", "9223372036854775807", "9223372036854775807"},
        {"int64", "9223372036854775808", nullptr},
        {"int64", "42 ", nullptr},
        {"int64", "4x", nullptr},
        {"rational", "4/-6", "-2/3"},
        {"rational", "/4", "0/1"},
        {"rational", "3/", "3/0"},
        {"rational", " 3/ 4", "3/4"},
        {"rational", "3 /4", nullptr},
        {"rational", "34", nullptr},
        {"rational", "1/2/3", nullptr},
        {"rational", "-9223372036854775808/-1", nullptr},
        {"uint16s", " 1 2  65535", "1 2 65535"},
        {"uint16s", "", ""},
        {"uint16s", "-0", "0"},
        {"uint16s", "65536", nullptr},
        {"uint16s", "1,2", nullptr},
        {"uint16s", "1 2 ", nullptr},
        {"uint16s", "-1", nullptr},
        {"uint16s", "99999999999999999999999", nullptr},
        {"blobs", "00ff 1234", "00ff 1234"},
        {"blobs", "00ff\t\n1234", "00ff 1234"},
        {"blobs", "", ""},
        {"blobs", "00ff ", nullptr},
        {"blobs", " ", nullptr},
        {"blobs", "0g", nullptr},
        {"float", "1.5", "1.500000"},
        {"float", " -2e3", "-2000.000000"},
        {"float", "7", "7.000000"},
        {"float", "1.5 ", nullptr},
        {"float", "abc", nullptr},
        {"float", "", nullptr},
        {"float", "1,5", nullptr},
        {"float", "NaN", "NaN"},
        {"float", "INF", "INF"},
        {"float", "-INF", "-INF"},
        {"float", "\tNaN", "NaN"},
        {"float", "nan", "NaN"},
        {"float", "-nan", "NaN"},
        {"float", "inf", "INF"},
        {"float", "-inf", "-INF"},
        {"float", "NaN ", nullptr},
        {"float", "NaNa", nullptr},
        {"float", "+INF", nullptr},
        {"float", "Infinity", nullptr},
        {"float", "-NaN", nullptr},
        {"floats", "1 2.5 -3", "1.000000 2.500000 -3.000000"},
        {"floats", "1 2 ", nullptr},
        {"floats", "", nullptr},
        {"floats", "1 x", nullptr},
        {"floats", "NaN -INF 1 INF", "NaN -INF 1.000000 INF"},
        {"floats", "1\n-inf nan", "1.000000 -INF NaN"},
        {"floats", "1-2", "1.000000 -2.000000"},
        {"floats", "1 NaN ", nullptr},
        {"floats", "INF,1", nullptr},
    };
    // Each row runs the named parser. ASSERT_EQ stops the test at the first wrong verdict, with
    // the trace naming its parser and text, and the written-back form is compared only for
    // accepted texts.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(c.parser) + " '" + c.text + "'");
        std::string back = "untouched";
        const bool accepted = parsers.at(c.parser)(c.text, back);
        ASSERT_EQ(accepted, c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(back, c.expected);
        }
    }
}

TEST(ValueTextParsers, FailureLeavesTheOutValueUntouched)
{
    Rational rational(5, 7);
    // 3 4 has no slash, so the parse fails and the earlier 5/7 must remain; the same holds for a
    // Blob given non-hex digits.
    EXPECT_FALSE(parseRationalText(3, "3 4", rational));
    EXPECT_EQ(rational, Rational(5, 7));
    const uint8_t bytes[] = {1, 2};
    Blob blob(bytes, 2);
    EXPECT_FALSE(parseBlobText(2, "zz", blob));
    EXPECT_EQ(blob, Blob(bytes, 2));
}

TEST(ValueTextParsers, WrittenFormsReadBack)
{
    const Blob blobs[] = {countingBlob(3), countingBlob(1, 0xff)};
    const float floats[] = {1.25f, -3.0f, 1e6f};
    const uint16_t numbers[] = {1, 65535, 0};

    // Each array is written in full form and must parse back to an equal array, so every written
    // form is valid parser input.
    BlobArray blobArray;
    const std::string blobArrayText =
        written([&](std::ostream& s) { writeBlobArrayText(s, BlobArray(blobs, 2), false); });
    ASSERT_TRUE(parseBlobArrayText(blobArrayText.size(), blobArrayText.c_str(), blobArray));
    EXPECT_EQ(blobArray, BlobArray(blobs, 2));

    FloatArray floatArray;
    const std::string floatText =
        written([&](std::ostream& s) { writeFloatArrayText(s, FloatArray(floats, 3), false); });
    ASSERT_TRUE(parseFloatArrayText(floatText.size(), floatText.c_str(), floatArray));
    EXPECT_EQ(floatArray, FloatArray(floats, 3));

    UInt16Array uint16Array;
    const std::string numberText =
        written([&](std::ostream& s) { writeUInt16ArrayText(s, UInt16Array(numbers, 3), false); });
    ASSERT_TRUE(parseUInt16ArrayText(numberText.size(), numberText.c_str(), uint16Array));
    EXPECT_EQ(uint16Array, UInt16Array(numbers, 3));

    float rounded = 0.0f;
    // Six decimals turn 0.12345678 into 0.123457, so the value read back is that rounded float,
    // not the original.
    const std::string roundedText = written([](std::ostream& s) { writeFloatText(s, 0.12345678f); });
    ASSERT_TRUE(parseFloatText(roundedText.size(), roundedText.c_str(), rounded));
    EXPECT_EQ(rounded, 0.123457f) << "a float reads back rounded to six decimals";
}

// A parser that meets a shortage of memory throws it: a stream that reads a number swallowed
// it and answered as for a text that is no number. Each allocation of a parse refused in turn.
TEST(ValueTextParsersShortageSweep, AShortageIsThrownNotTakenForABadText)
{
    // The six-decimal text of the most negative finite float, 39 integer digits long, is parsed
    // alone and as the first and last of three numbers.
    const std::string floatText = "-340282346638528859811704183484516925440.000000";
    const std::string arrayText = floatText + " 1.5 " + floatText;
    const std::vector<std::function<bool()>> parses = {
        [&] {
            float value = 0.0f;
            return parseFloatText(floatText.size(), floatText.c_str(), value) &&
                   value == -std::numeric_limits<float>::max();
        },
        [&] {
            FloatArray values;
            return parseFloatArrayText(arrayText.size(), arrayText.c_str(), values) && values.size() == 3 &&
                   values.data()[1] == 1.5f;
        },
    };
    // First counts the allocations of an unhindered parse, which must succeed. Then it reruns the
    // parse refusing allocation 1, 2 and so on up to that count; each run must throw
    // std::bad_alloc, and the message says whether the parse returned instead.
    for (size_t i = 0; i < parses.size(); ++i) {
        const size_t allocations = TestSupport::countAllocations([&] { EXPECT_TRUE(parses[i]()) << i; }).count;
        for (size_t refused = 1; refused <= allocations; ++refused) {
            bool parsed = false;
            EXPECT_THROW(TestSupport::runWithAllocationRefused(refused, [&] { parsed = parses[i](); }), std::bad_alloc)
                << "parse " << i << ", allocation " << refused << (parsed ? ": parsed" : ": refused as no number");
        }
    }
}

// Numbers need not be separated, so a float array's text is one long word: reading it must not
// take the rest of the text for each number. What it allocates grows with the text alone: a copy
// for the stream it is read from, the digits of each number as the stream gathers them and a list
// of the numbers that doubles as it grows, some 40 bytes for each byte of this text (a copy of the
// rest for each number would be 40 GB).
TEST(ValueTextParsers, UnseparatedFloatsParseInMemoryInProportionToTheText)
{
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "1-";
    }
    // 200000 copies of 1- and a final 1 make 400001 characters holding 200001 numbers, each minus
    // starting the next; the bound is 64 bytes per character, 25600064 bytes in all.
    text += "1";
    FloatArray floats;
    bool parsed = false;
    const TestSupport::Allocations made =
        TestSupport::countAllocations([&] { parsed = parseFloatArrayText(text.size(), text.c_str(), floats); });
    ASSERT_TRUE(parsed);
    EXPECT_EQ(floats.size(), 200001u);
    EXPECT_LE(made.bytes, 64 * text.size());
}

} // namespace
} // namespace QuorImageSdk::Types
