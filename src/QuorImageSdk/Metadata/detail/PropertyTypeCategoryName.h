#pragma once

namespace QuorImageSdk::Metadata {

// The name of a PropertyTypeCategory from Int (1) to UUID (10), as values report theirs
// (IPropertyValue::getTypeName). Another category throws ResultCodeInvalidValue
// "Unexpected type category: <category>.".
const char* propertyTypeCategoryName(int category);

} // namespace QuorImageSdk::Metadata
