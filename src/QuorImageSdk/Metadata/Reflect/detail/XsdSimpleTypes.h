#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/detail/MetaDescriptor.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

namespace QuorImageSdk::Metadata::Reflect {

// The simple-value building blocks of the XSD reader. Failures throw a Result whose message
// names the schema line.

// The descriptor "item" of an XML Schema fundamental type, by local name ("int", "token", ...).
// Throws ResultCodeInvalidFormat for any other name; line only goes into that message.
const MetaDescriptor& findFundamentalType(std::string_view localName, int line);

// The descriptor "item" of a simple type name that maps onto a value category of its own
// ("Rational", "UUID", "FloatArray", "BlobArray", "UInt16Array"), or null.
const MetaDescriptor* findPredefinedSimpleType(std::string_view name);

// A default or facet text as a value of the type's category. Throws with the text and line:
// ResultCodeInvalidFormat when the text does not parse, ResultCodeInvalidValue for a type without a value category.
SharedPtr<IPropertyValue> parseSimpleValue(std::string_view text, const MetaDescriptor& type, int line);

// The facet's "value" attribute parsed against type; ResultCodeInvalidFormat when the attribute is missing.
SharedPtr<IPropertyValue> parseFacetValue(const tinyxml2::XMLElement& facet, const MetaDescriptor& type);

// Reads the facets of a restriction into a range, enumeration or length constraint on target,
// which has already been merged from base. Without facets target keeps base's constraint.
void readRestrictionFacets(const tinyxml2::XMLElement& restriction, MetaDescriptor& target, const MetaDescriptor& base);

} // namespace QuorImageSdk::Metadata::Reflect
