#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Types/SdkString.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <string_view>

namespace QuorImageSdk::Metadata {

// Makes a new immutable value (counter 1). The overload is chosen by the argument's type;
// callers holding another type convert first. Blob and array values share the argument's
// storage, so nothing may be written through that storage afterwards. Only memory exhaustion
// fails (std::bad_alloc).
SharedPtr<IPropertyValue> makePropertyValue(bool value);
SharedPtr<IPropertyValue> makePropertyValue(signed char value);
SharedPtr<IPropertyValue> makePropertyValue(unsigned char value);
SharedPtr<IPropertyValue> makePropertyValue(short value);
SharedPtr<IPropertyValue> makePropertyValue(unsigned short value);
SharedPtr<IPropertyValue> makePropertyValue(int value);
SharedPtr<IPropertyValue> makePropertyValue(unsigned int value);
SharedPtr<IPropertyValue> makePropertyValue(long value);
SharedPtr<IPropertyValue> makePropertyValue(unsigned long value);
SharedPtr<IPropertyValue> makePropertyValue(float value);
SharedPtr<IPropertyValue> makePropertyValue(const Types::Rational& value);
SharedPtr<IPropertyValue> makePropertyValue(const Types::Blob& value);
SharedPtr<IPropertyValue> makePropertyValue(const Types::BlobArray& value);
SharedPtr<IPropertyValue> makePropertyValue(const Types::FloatArray& value);
SharedPtr<IPropertyValue> makePropertyValue(const Types::UInt16Array& value);
SharedPtr<IPropertyValue> makePropertyValue(const Types::UUID& value);
// Text up to its terminating zero; null is the empty text. The value keeps its own copy.
SharedPtr<IPropertyValue> makePropertyValue(const char* text);
// Exactly these characters, zero bytes included. The value keeps its own copy.
SharedPtr<IPropertyValue> makePropertyValue(std::string_view text);

// Three-way order of a and b: b's stored type picks the comparison type, a is converted to it
// by the property cast rules. When a does not convert, the result is a fixed value of b's type
// (1 for the integers up to 32 bits, 0 otherwise), so such values may compare "equal"; use
// Visitors::PropertyValueCompareVisitor to tell whether they were comparable.
int comparePropertyValues(const IPropertyValue& a, const IPropertyValue& b);

bool operator==(const IPropertyValue& a, const IPropertyValue& b);
bool operator!=(const IPropertyValue& a, const IPropertyValue& b);
bool operator<(const IPropertyValue& a, const IPropertyValue& b);
bool operator<=(const IPropertyValue& a, const IPropertyValue& b);

// The value's text form; with abbreviate, long blobs and arrays are shortened for people. The
// text is whole or not given: a shortage of memory throws std::bad_alloc.
Types::SdkString propertyValueToString(const IPropertyValue& value, bool abbreviate);

} // namespace QuorImageSdk::Metadata
