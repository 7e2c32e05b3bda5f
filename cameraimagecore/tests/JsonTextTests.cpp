// The image core reads JSON texts as the JSON library does in the classic locale, whatever the
// host's global C++ locale.
#include "JsonReadings.h"
#include "QuorImageSdk/tests/CommaGlobalLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestSupport::describe;
using TestSupport::JsonReading;

// The numbers among the elements of the root array, in order.
std::vector<double> numbersOf(const JsonReading& reading)
{
    // Strings and other non-numbers are skipped, so a case lists only its numbers.
    std::vector<double> numbers;
    for (const Json::Value& element : reading.root) {
        if (element.isNumeric()) {
            numbers.push_back(element.asDouble());
        }
    }
    return numbers;
}

// The pass's readings of text with the classic and with a decimal-comma global locale, each the
// same as expected.
void expectReadAlikeInBothLocales(const std::string& text, const JsonReading& expected)
{
    // The pass reads each text twice, the second time under a decimal-comma global locale that
    // lasts only for the block.
    const JsonReading classic = TestSupport::passReading(text);
    JsonReading comma;
    {
        const TestSupport::CommaGlobalLocale host;
        comma = TestSupport::passReading(text);
    }
    // A mismatch prints both trees or both error texts.
    EXPECT_TRUE(TestSupport::sameReadings(classic, expected)) << "classic locale:\n"
                                                              << describe(classic) << "\nexpected\n"
                                                              << describe(expected);
    EXPECT_TRUE(TestSupport::sameReadings(comma, expected)) << "decimal-comma locale:\n"
                                                            << describe(comma) << "\nexpected\n"
                                                            << describe(expected);
}

TEST(JsonText, ReadsAsTheLibraryInTheClassicLocale)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<double> numbers;
    } cases[] = {
        {"after a byte-order mark", "\xEF\xBB\xBF[1.25,2.5,0.75]", {1.25, 2.5, 0.75}},
        {"without fraction digits after a byte-order mark", "\xEF\xBB\xBF[1.,2.,3.]", {1.0, 2.0, 3.0}},
        {"after a comment ended by a lone carriage return",
         "[0.5, // 7.5\r 1.5e1, /* 2.5 **/ -0.25]",
         {0.5, 15.0, -0.25}},
        {"below the range of doubles", "[1.5e-400, -1.5e-400, 2e-320]", {0.0, -0.0, 2e-320}},
        {"with a leading plus", "[+1.5, +2, +.5, +1e2]", {1.5, 2.0, 0.5, 100.0}},
        {"between escapes and white space",
         "\t[\"\\\"1.5 // \\\\\", 2.5E-1 ,\r\n\"\\u00e9 /* 3.5\", -0.125\r]  ",
         {0.25, -0.125}},
        {"as large integers",
         "[-9223372036854775808, 18446744073709551616, 12.5]",
         {-9223372036854775808.0, 18446744073709551616.0, 12.5}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The library's reading is taken outside the comma-locale block and serves as the expected
        // result for both of the pass's readings.
        const JsonReading expected = TestSupport::libraryReading(testCase.text);
        ASSERT_TRUE(expected.parsed) << expected.errors;
        // Also pins what the library makes of each text. 1.5e-400 underflows to 0 and -0, which
        // the bitwise comparison tells apart, and 2e-320 stays as a subnormal.
        // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit integer.
        EXPECT_EQ(numbersOf(expected), testCase.numbers);
        expectReadAlikeInBothLocales(testCase.text, expected);
    }
}

TEST(JsonText, RefusesAsTheLibraryInTheClassicLocale)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a number beyond the range of doubles", "[1,\n 1.e400]"},
        {"an exponent without digits", "[2.5, 1e+]"},
        {"a lone plus", "{\"a\": +}"},
        {"a signed number right after a number", "[5+1.5]"},
        {"a sign and a point alone", "[-.-]"},
        {"a byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF[1.5]"},
        {"a lone slash, which takes the digit after it, before a point", "{\"a\":1 /**/ /0.}"},
        {"so at the end of the text", "{\"\":0/**//0."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const JsonReading expected = TestSupport::libraryReading(testCase.text);
        // The library must refuse each text; the pass must then refuse it too, with the same error
        // text in both locales.
        ASSERT_FALSE(expected.parsed);
        expectReadAlikeInBothLocales(testCase.text, expected);
    }
}

} // namespace
