#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>

namespace QuorImageSdk::Metadata {

// Turns the text of an item of a known category into a property value of that category's
// value type T: long (Int), float, Rational, bool, Blob, BlobArray, FloatArray, UInt16Array or
// UUID; other types do not link. The text has a zero byte at length. A rejected text throws
// ResultCodeInvalidFormat "Failed to parse '<at most the first 64 bytes of the text>' to '<type token>'.".
// A String item needs no parser: its value is the unchanged text (makePropertyValue).
template <typename T>
SharedPtr<IPropertyValue> parsePropertyValue(size_t length, const char* text);

extern template SharedPtr<IPropertyValue> parsePropertyValue<long>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<float>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<Types::Rational>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<bool>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<Types::Blob>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<Types::BlobArray>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<Types::FloatArray>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<Types::UInt16Array>(size_t, const char*);
extern template SharedPtr<IPropertyValue> parsePropertyValue<Types::UUID>(size_t, const char*);

// The text of an item of the given PropertyTypeCategory as a value: String keeps the text
// unchanged, the other categories use the parser of their value type above. A category
// outside 1 to 10 throws ResultCodeInvalidValue "Unexpected type category: <category>.".
SharedPtr<IPropertyValue> parsePropertyValueOfCategory(int category, size_t length, const char* text);

} // namespace QuorImageSdk::Metadata
