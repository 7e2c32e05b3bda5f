/*
 * Checks parsePropertyValue, which turns text into a value of a requested type. Each type's text
 * form, as written by propertyValueToString, must parse back to an equal value of the same
 * category with identical text. Integer texts must come back as 64-bit signed values. Each
 * rejected text must throw a Result with ResultCodeInvalidFormat whose message quotes the text and
 * the type name.
 */
#include "ThrownResult.h"

#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"
#include "QuorImageSdk/Metadata/detail/PropertyValueParsing.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace QuorImageSdk::Metadata {
namespace {

using namespace QuorImageSdk::Types;
using TestSupport::thrownResult;

template <typename T>
SharedPtr<IPropertyValue> parse(const std::string& text)
{
    // The length is passed explicitly together with the characters.
    return parsePropertyValue<T>(text.size(), text.c_str());
}

// Each case writes a value as text and parses it back with the matching parser. The result must
// have the same category, compare equal, and write out the same text again.
TEST(PropertyValueParsing, EveryCategoryRoundTripsThroughItsText)
{
    const uint8_t bytes[] = {0x00, 0x7f, 0xff};
    const Blob blobs[] = {Blob(bytes, 3), Blob(bytes, 1)};
    const float floats[] = {1.5f, -0.25f, 1024.0f};
    const uint16_t numbers[] = {0, 7, 65535};
    const struct {
        SharedPtr<IPropertyValue> value;
        // Text has no parser of its own here, so its case rebuilds the value with
        // makePropertyValue from the written text.
        std::function<SharedPtr<IPropertyValue>(const std::string&)> parseBack;
    } cases[] = {
        {makePropertyValue(-9223372036854775807L - 1), parse<long>},
        {makePropertyValue(-0.125f), parse<float>},
        {makePropertyValue(Rational(-2, 3)), parse<Rational>},
        {makePropertyValue(true), parse<bool>},
        {makePropertyValue(false), parse<bool>},
        {makePropertyValue(Blob(bytes, 3)), parse<Blob>},
        {makePropertyValue(BlobArray(blobs, 2)), parse<BlobArray>},
        {makePropertyValue(FloatArray(floats, 3)), parse<FloatArray>},
        {makePropertyValue(UInt16Array(numbers, 3)), parse<UInt16Array>},
        {makePropertyValue(UUID("fa7d96e2-6d19-11ea-bc55-0242ac130003")), parse<UUID>},
        {makePropertyValue("any text"),
         [](const std::string& text) { return makePropertyValue(std::string_view(text)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value->getTypeName());
        // The written text is copied into a std::string before it is parsed.
        const std::string text = propertyValueToString(*c.value, false).c_str();
        const SharedPtr<IPropertyValue> back = c.parseBack(text);
        EXPECT_EQ(back->getTypeCategory(), c.value->getTypeCategory());
        EXPECT_TRUE(*back == *c.value) << text;
        EXPECT_STREQ(propertyValueToString(*back, false).c_str(), text.c_str());
    }
}

// Sees only 64-bit signed integers.
class LongReader final : public NullPropertyValueVisitor {
public:
    using NullPropertyValueVisitor::visit;
    void visit(int64_t v) override { value = v; }

    // Stays empty unless an int64_t visit arrives, which shows which type the parser produced.
    std::optional<int64_t> value;
};

TEST(PropertyValueParsing, IntTextsAreReadAsLong)
{
    LongReader reader;
    // A leading '+' is accepted, and the result is delivered as an int64_t.
    parse<long>("+42")->accept(reader);
    EXPECT_EQ(reader.value, 42);
    LongReader other;
    parse<long>(" -5")->accept(other);
    EXPECT_EQ(other.value, -5);
    Rational rational(0, 1);
    // A negative denominator is accepted, and the result compares equal to -2/3.
    ASSERT_TRUE(castPropertyValue(*parse<Rational>("4/-6"), rational));
    EXPECT_EQ(rational, Rational(-2, 3));
}

TEST(PropertyValueParsing, RejectedTextsNameTheTextAndTheType)
{
    // 100 zeros, "g" and 99 zeros.
    std::string badBlob(200, '0');
    // Only position 100 is not a hex digit, so the parser must read past the first 100 characters
    // before it fails.
    badBlob[100] = 'g';
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[] { parse<long>("42 "); }, "Failed to parse '42 ' to 'l'."},
        {[] { parse<long>("9223372036854775808"); }, "Failed to parse '9223372036854775808' to 'l'."},
        {[] { parse<long>("18446744073709551615"); }, "Failed to parse '18446744073709551615' to 'l'."},
        {[] { parse<float>("1.5x"); }, "Failed to parse '1.5x' to 'f'."},
        {[] { parse<Rational>("1"); }, "Failed to parse '1' to 'N12QuorImageSdk5Types8RationalE'."},
        {[] { parse<bool>("True"); }, "Failed to parse 'True' to 'b'."},
        {[&] { parse<Blob>(badBlob); },
         "Failed to parse '0000000000000000000000000000000000000000000000000000000000000000' to "
         "'N12QuorImageSdk5Types4BlobE'."},
        {[] { parse<BlobArray>("00 0"); }, "Failed to parse '00 0' to 'N12QuorImageSdk5Types9BlobArrayE'."},
        {[] { parse<FloatArray>(""); }, "Failed to parse '' to 'N12QuorImageSdk5Types10FloatArrayE'."},
        {[] { parse<UInt16Array>("65536"); }, "Failed to parse '65536' to 'N12QuorImageSdk5Types11UInt16ArrayE'."},
        {[] { parse<UUID>("not-a-uuid"); }, "Failed to parse 'not-a-uuid' to 'N12QuorImageSdk5Types4UUIDE'."},
    };
    for (const auto& c : cases) {
        // Every rejection carries the invalid-format code; only the message differs between cases.
        EXPECT_EQ(thrownResult(c.call), Result(ResultCodeInvalidFormat, c.message));
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata
