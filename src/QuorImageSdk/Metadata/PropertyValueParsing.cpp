/*
 * Turns text into property values of a requested type or category. Each TextParser specialization
 * pairs a Types parse function with the token that names its type in failure messages.
 * parsePropertyValue parses into a value that starts as the type's initial cast value, then wraps
 * the result with makePropertyValue, and throws a Result with ResultCodeInvalidFormat when parsing
 * fails. parsePropertyValueOfCategory chooses the parsed type from a category code, stores String
 * text without parsing it, and throws ResultCodeInvalidValue for an unknown code.
 */
#include "QuorImageSdk/Metadata/detail/PropertyValueParsing.h"

#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ValueTextForms.h"

#include <algorithm>
#include <string>

namespace QuorImageSdk::Metadata {

namespace {

// How much of a rejected text its failure message quotes.
constexpr size_t kQuotedTextLimit = 64;

// The text parser of each value type and the token that names the type in failure messages.
template <typename T>
struct TextParser;

// Text of the Int category is parsed into a long.
template <>
struct TextParser<long> {
    // The tokens are written out in the same mangled form that propertyTypeNameInMessages uses, so
    // the messages do not depend on what typeid reports.
    static constexpr const char* token = "l";
    static bool parse(size_t length, const char* text, long& value)
    {
        return Types::parseInt64Text(length, text, value);
    }
};

template <>
struct TextParser<float> {
    static constexpr const char* token = "f";
    static bool parse(size_t length, const char* text, float& value)
    {
        return Types::parseFloatText(length, text, value);
    }
};

template <>
struct TextParser<Types::Rational> {
    static constexpr const char* token = "N12QuorImageSdk5Types8RationalE";
    static bool parse(size_t length, const char* text, Types::Rational& value)
    {
        return Types::parseRationalText(length, text, value);
    }
};

template <>
struct TextParser<bool> {
    static constexpr const char* token = "b";
    static bool parse(size_t length, const char* text, bool& value)
    {
        return Types::parseBoolText(length, text, value);
    }
};

template <>
struct TextParser<Types::Blob> {
    static constexpr const char* token = "N12QuorImageSdk5Types4BlobE";
    static bool parse(size_t length, const char* text, Types::Blob& value)
    {
        return Types::parseBlobText(length, text, value);
    }
};

template <>
struct TextParser<Types::BlobArray> {
    static constexpr const char* token = "N12QuorImageSdk5Types9BlobArrayE";
    static bool parse(size_t length, const char* text, Types::BlobArray& value)
    {
        return Types::parseBlobArrayText(length, text, value);
    }
};

template <>
struct TextParser<Types::FloatArray> {
    static constexpr const char* token = "N12QuorImageSdk5Types10FloatArrayE";
    static bool parse(size_t length, const char* text, Types::FloatArray& value)
    {
        return Types::parseFloatArrayText(length, text, value);
    }
};

template <>
struct TextParser<Types::UInt16Array> {
    static constexpr const char* token = "N12QuorImageSdk5Types11UInt16ArrayE";
    static bool parse(size_t length, const char* text, Types::UInt16Array& value)
    {
        return Types::parseUInt16ArrayText(length, text, value);
    }
};

template <>
struct TextParser<Types::UUID> {
    static constexpr const char* token = "N12QuorImageSdk5Types4UUIDE";
    static bool parse(size_t length, const char* text, Types::UUID& value)
    {
        return Types::parseUuidText(length, text, value);
    }
};

// Only the first length characters are read, so the text need not end with a zero. The quote is
// cut to kQuotedTextLimit: a 100-character text shows its first 64 characters, while a
// 10-character text shows all 10.
[[noreturn]] void throwParseFailure(size_t length, const char* text, const char* token)
{
    const std::string message =
        "Failed to parse '" + std::string(text, std::min(length, kQuotedTextLimit)) + "' to '" + token + "'.";
    throw Result(ResultCodeInvalidFormat, message.c_str());
}

} // namespace

// The template is defined only in this file, so from other files it links only for the types
// instantiated explicitly below.
template <typename T>
SharedPtr<IPropertyValue> parsePropertyValue(size_t length, const char* text)
{
    // initialCastValue gives 0/1 for Rational and T{} for other types, so the parser always starts
    // from a defined value.
    T value = detail::initialCastValue<T>();
    if (!TextParser<T>::parse(length, text, value)) {
        throwParseFailure(length, text, TextParser<T>::token);
    }
    // The overload is chosen by T, so text parsed as long is stored with the Int category.
    return makePropertyValue(value);
}

// These lines make the template usable from other translation units; a type needs a TextParser
// specialization before a line can be added here.
template SharedPtr<IPropertyValue> parsePropertyValue<long>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<float>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<Types::Rational>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<bool>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<Types::Blob>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<Types::BlobArray>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<Types::FloatArray>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<Types::UInt16Array>(size_t, const char*);
template SharedPtr<IPropertyValue> parsePropertyValue<Types::UUID>(size_t, const char*);

SharedPtr<IPropertyValue> parsePropertyValueOfCategory(int category, size_t length, const char* text)
{
    switch (category) {
    case PropertyTypeCategoryInt:
        return parsePropertyValue<long>(length, text);
    case PropertyTypeCategoryFloat:
        return parsePropertyValue<float>(length, text);
    case PropertyTypeCategoryRational:
        return parsePropertyValue<Types::Rational>(length, text);
    case PropertyTypeCategoryBool:
        return parsePropertyValue<bool>(length, text);
    // String text is stored exactly as given, all length characters with zero bytes included, and
    // cannot fail to parse.
    case PropertyTypeCategoryString:
        return makePropertyValue(std::string_view(text, length));
    case PropertyTypeCategoryBlob:
        return parsePropertyValue<Types::Blob>(length, text);
    case PropertyTypeCategoryBlobArray:
        return parsePropertyValue<Types::BlobArray>(length, text);
    case PropertyTypeCategoryFloatArray:
        return parsePropertyValue<Types::FloatArray>(length, text);
    case PropertyTypeCategoryUInt16Array:
        return parsePropertyValue<Types::UInt16Array>(length, text);
    case PropertyTypeCategoryUUID:
        return parsePropertyValue<Types::UUID>(length, text);
    // Any other code ends here, and the message reports its number.
    default: {
        const std::string message = "Unexpected type category: " + std::to_string(category) + ".";
        throw Result(ResultCodeInvalidValue, message.c_str());
    }
    }
}

} // namespace QuorImageSdk::Metadata
