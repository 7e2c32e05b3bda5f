// Fuzz input: one value text, given to the parser of every typed category. A parser either
// refuses the text with ResultCodeInvalidFormat or gives a value whose written text parses again: floats into
// the value of that text (they round to six decimals once), every other type into an equal value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/detail/PropertyValueParsing.h"
#include "QuorImageSdk/Types/Result.h"

namespace {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata;

SharedPtr<IPropertyValue> parseOrNull(int category, const std::string& text)
{
    try {
        return parsePropertyValueOfCategory(category, text.size(), text.c_str());
    } catch (const Result& failure) {
        if (failure.getCode() != ResultCodeInvalidFormat)
            __builtin_trap();
        return SharedPtr<IPropertyValue>();
    }
}

std::string written(const IPropertyValue& value, bool abbreviate)
{
    const Types::SdkString text = propertyValueToString(value, abbreviate);
    return std::string(text.c_str(), text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exactly sized, terminated copy, so that any read past the text is caught.
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const int category :
         {PropertyTypeCategoryInt, PropertyTypeCategoryFloat, PropertyTypeCategoryRational, PropertyTypeCategoryBool,
          PropertyTypeCategoryBlob, PropertyTypeCategoryBlobArray, PropertyTypeCategoryFloatArray,
          PropertyTypeCategoryUInt16Array, PropertyTypeCategoryUUID}) {
        const SharedPtr<IPropertyValue> value = parseOrNull(category, text);
        if (!value)
            continue;
        if (value->getTypeCategory() != category)
            __builtin_trap();
        written(*value, true);
        const std::string first = written(*value, false);
        const SharedPtr<IPropertyValue> again = parseOrNull(category, first);
        if (!again || again->getTypeCategory() != category)
            __builtin_trap();
        const bool rounds = category == PropertyTypeCategoryFloat || category == PropertyTypeCategoryFloatArray;
        if (!rounds && !(*again == *value))
            __builtin_trap();
        if (written(*again, false) != first)
            __builtin_trap();
    }
    return 0;
}
