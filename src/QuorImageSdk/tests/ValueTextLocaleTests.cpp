/*
 * Checks that value text, value parsing, result messages and log lines keep a plain decimal form
 * while the global locale groups thousands with dots and writes a decimal comma. Each test of the
 * fixture runs with a TestSupport::CommaGlobalLocale member alive for the whole test.
 */
#include "CapturingLogger.h"
#include "CommaGlobalLocale.h"
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/detail/PropertyValueParsing.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ValueTextForms.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using namespace QuorImageSdk::Types;

// The comma locale is the global locale for each test of this fixture.
class CommaGlobalLocale : public ::testing::Test {
private:
    TestSupport::CommaGlobalLocale m_host;
};

TEST_F(CommaGlobalLocale, ValueTextsAndParsesDoNotChange)
{
    std::ostringstream probe;
    probe << 1234567 << ' ' << 1.5;
    // Proves the locale reaches new streams, so the checks below would fail if the code under test
    // wrote or read through it.
    ASSERT_EQ(probe.str(), "1.234.567 1,5") << "the comma locale is in effect for new streams";

    const float floats[] = {1234.5f, -0.25f};
    const uint16_t numbers[] = {65535, 1000};
    // Integers carry no grouping dots and floats use a point: 1234567 rather than 1.234.567, and
    // 1234.500000 rather than 1.234,500000.
    EXPECT_STREQ(propertyValueToString(*makePropertyValue(1234567), false).c_str(), "1234567");
    EXPECT_STREQ(propertyValueToString(*makePropertyValue(1234.5f), false).c_str(), "1234.500000");
    EXPECT_STREQ(propertyValueToString(*makePropertyValue(Rational(-1000000, 3)), false).c_str(), "-1000000/3");
    EXPECT_STREQ(propertyValueToString(*makePropertyValue(FloatArray(floats, 2)), false).c_str(),
                 "1234.500000 -0.250000");
    EXPECT_STREQ(propertyValueToString(*makePropertyValue(UInt16Array(numbers, 2)), false).c_str(), "65535 1000");

    float value = 0.0f;
    // 9 is the length of 1234.5e-1, which reads as 123.45; 1,5 is refused even though the locale
    // writes commas.
    EXPECT_TRUE(parseFloatText(9, "1234.5e-1", value));
    EXPECT_EQ(value, 123.45f);
    EXPECT_FALSE(parseFloatText(3, "1,5", value));
    FloatArray array;
    EXPECT_TRUE(parseFloatArrayText(10, "1.5 1000.5", array));
    const float expected[] = {1.5f, 1000.5f};
    EXPECT_EQ(array, FloatArray(expected, 2));
    EXPECT_TRUE(*parsePropertyValue<long>(7, "1234567") == *makePropertyValue(1234567L));
    EXPECT_TRUE(*parsePropertyValue<float>(6, "1234.5") == *makePropertyValue(1234.5f));
}

TEST_F(CommaGlobalLocale, MessageAndLogNumbersStayPlainDecimal)
{
    // The line number 12345 must stay without a grouping dot.
    EXPECT_STREQ(Result(6, "bad header", "reader", 12345).getMessage(),
                 "Error 'bad header' occurred in file 'reader', line 12345.");

    TestSupport::CapturingLogger logger;
    // The log line joins its arguments after a fixed prefix, and 1234567 and 0.5 must come out
    // ungrouped and with a point.
    logLine(LogLevel::Information, "cache holds ", 1234567, " bytes, ratio ", 0.5);
    const std::vector<TestSupport::CapturedLine> lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "[QUOR Image SDK]cache holds 1234567 bytes, ratio 0.5");
}

} // namespace
} // namespace QuorImageSdk::Metadata
