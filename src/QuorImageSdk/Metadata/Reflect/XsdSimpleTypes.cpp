/*
 * Supplies the XSD reader's simple-type tables and turns schema texts into typed values and
 * constraints. Two lazily built static tables map XML Schema fundamental type names and a few
 * predefined names to template descriptors, each named "item", with a category and, for most, a
 * range or length constraint. parseSimpleValue parses a text by a descriptor's category and
 * rethrows any failure with the text and schema line; parseFacetValue feeds it a facet's "value"
 * attribute. readRestrictionFacets walks a restriction's facets in document order, parses each
 * one, and installs a single range, enumeration or length constraint on the target, taking any
 * unset range end from the base.
 */
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSimpleTypes.h"

#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdQualifiedName.h"
#include "QuorImageSdk/Metadata/detail/PropertyValueParsing.h"
#include "QuorImageSdk/Types/Result.h"

#include <tinyxml2.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {

namespace {

using TypeTable = std::map<std::string_view, MetaDescriptor>;

// Stands for "no upper length limit"; it is also the maxLength a restriction ends up with when it
// gives only minLength, or no length bound at all.
constexpr size_t kUnboundedLength = std::numeric_limits<size_t>::max();

MetaDescriptor makeItem(PropertyTypeCategory category)
{
    MetaDescriptor item("item");
    item.setTypeCategory(category);
    return item;
}

// Strings, blobs, UUIDs and the array categories start with the length range [0,
// kUnboundedLength], so that restrictions can narrow them with length facets.
MetaDescriptor makeUnboundedLengthItem(PropertyTypeCategory category)
{
    MetaDescriptor item = makeItem(category);
    item.setConstraint(LengthConstraint(0, kUnboundedLength));
    return item;
}

// The template argument fixes the type that makePropertyValue receives. For example, "byte" passes
// signed char -128 and 127 rather than int.
template <typename Bound>
MetaDescriptor makeRangeItem(PropertyTypeCategory category, Bound min, Bound max)
{
    MetaDescriptor item = makeItem(category);
    item.setConstraint(NumericRangeConstraint(makePropertyValue(min), makePropertyValue(max)));
    return item;
}

template <typename Bound>
MetaDescriptor makeIntItem(Bound min, Bound max)
{
    return makeRangeItem(PropertyTypeCategoryInt, min, max);
}

// Only called once, through fundamentalTypes(); the returned table is never modified afterwards.
TypeTable buildFundamentalTypes()
{
    constexpr float kFloatLimit = std::numeric_limits<float>::max();
    constexpr int kIntMin = std::numeric_limits<int>::min();
    constexpr int kIntMax = std::numeric_limits<int>::max();
    constexpr unsigned kUIntMax = std::numeric_limits<unsigned>::max();
    TypeTable table;
    table.emplace("boolean", makeItem(PropertyTypeCategoryBool));
    table.emplace("string", makeUnboundedLengthItem(PropertyTypeCategoryString));
    table.emplace("token", makeUnboundedLengthItem(PropertyTypeCategoryString));
    table.emplace("hexBinary", makeUnboundedLengthItem(PropertyTypeCategoryBlob));
    table.emplace("byte", makeIntItem<signed char>(-128, 127));
    table.emplace("unsignedByte", makeIntItem<unsigned char>(0, 255));
    table.emplace("short", makeIntItem<short>(-32768, 32767));
    table.emplace("unsignedShort", makeIntItem<unsigned short>(0, 65535));
    table.emplace("int", makeIntItem<int>(kIntMin, kIntMax));
    table.emplace("unsignedInt", makeIntItem<unsigned>(0, kUIntMax));
    table.emplace("long", makeIntItem<long>(std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
    table.emplace("unsignedLong", makeIntItem<unsigned long>(0, std::numeric_limits<unsigned long>::max()));
    // The unbounded XML Schema integers are held to 32 bits.
    table.emplace("integer", makeIntItem<int>(kIntMin, kIntMax));
    // The sign-restricted integers keep the 32-bit limit on their open end: negativeInteger is
    // [INT_MIN, -1] and positiveInteger is [1, UINT_MAX].
    table.emplace("negativeInteger", makeIntItem<int>(kIntMin, -1));
    table.emplace("nonPositiveInteger", makeIntItem<int>(kIntMin, 0));
    table.emplace("positiveInteger", makeIntItem<unsigned>(1, kUIntMax));
    table.emplace("nonNegativeInteger", makeIntItem<unsigned>(0, kUIntMax));
    table.emplace("float", makeRangeItem<float>(PropertyTypeCategoryFloat, -kFloatLimit, kFloatLimit));
    return table;
}

TypeTable buildPredefinedSimpleTypes()
{
    // The Rational bounds are whole numbers n/1, where n is the lower or upper limit of int32_t.
    constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
    TypeTable table;
    table.emplace("Rational", makeRangeItem(PropertyTypeCategoryRational, Types::Rational(kIntMin, 1),
                                            Types::Rational(kIntMax, 1)));
    table.emplace("UUID", makeUnboundedLengthItem(PropertyTypeCategoryUUID));
    table.emplace("FloatArray", makeUnboundedLengthItem(PropertyTypeCategoryFloatArray));
    table.emplace("BlobArray", makeUnboundedLengthItem(PropertyTypeCategoryBlobArray));
    table.emplace("UInt16Array", makeUnboundedLengthItem(PropertyTypeCategoryUInt16Array));
    return table;
}

// A function-local static is initialised once, thread-safely, on the first call. The reference
// stays valid until program exit, which is what lets findFundamentalType and
// findPredefinedSimpleType hand out references and pointers into the table.
const TypeTable& fundamentalTypes()
{
    static const TypeTable table = buildFundamentalTypes();
    return table;
}

const TypeTable& predefinedSimpleTypes()
{
    static const TypeTable table = buildPredefinedSimpleTypes();
    return table;
}

std::string lineSuffix(int line)
{
    return " (line " + std::to_string(line) + ").";
}

// A facet count: an Int value read as unsignedLong, cast to an unsigned 64-bit count.
size_t parseFacetCount(const SharedPtr<IPropertyValue>& value)
{
    uint64_t count = 0;
    // A value that cannot be cast to uint64_t throws a Result. Its message names the type through
    // typeid, whose text is implementation-defined.
    if (!castPropertyValue(*value, count)) {
        const std::string message = std::string("Property cannot be casted to '") + typeid(uint64_t).name() + "'.";
        throw Result(message.c_str());
    }
    return count;
}

// None means no facet has been seen yet. Enumeration and the three length facets share one kind,
// so they may appear together; minInclusive and maxInclusive form the other kind.
enum class FacetKind { None, Range, ValuesAndLengths };

} // namespace

const MetaDescriptor& findFundamentalType(std::string_view localName, int line)
{
    const TypeTable& table = fundamentalTypes();
    // The keys are views of string literals, so a lookup by string_view needs no allocation.
    const auto entry = table.find(localName);
    if (entry == table.end()) {
        const std::string message = "Unsupported XSD fundamental type '" + std::string(localName) + lineSuffix(line);
        throw Result(ResultCodeInvalidFormat, message.c_str());
    }
    return entry->second;
}

const MetaDescriptor* findPredefinedSimpleType(std::string_view name)
{
    const TypeTable& table = predefinedSimpleTypes();
    const auto entry = table.find(name);
    return entry == table.end() ? nullptr : &entry->second;
}

SharedPtr<IPropertyValue> parseSimpleValue(std::string_view text, const MetaDescriptor& type, int line)
{
    // The text is copied because the parser takes a zero-terminated pointer, and a string_view
    // need not end in one.
    const std::string ownText(text);
    try {
        return parsePropertyValueOfCategory(type.getTypeCategory(), ownText.size(), ownText.c_str());
    } catch (const Result& failure) {
        const std::string message = "Failed to parse XML simple value '" + ownText + "'" + lineSuffix(line);
        throw Result(failure.getCode(), message.c_str());
    }
}

SharedPtr<IPropertyValue> parseFacetValue(const tinyxml2::XMLElement& facet, const MetaDescriptor& type)
{
    const tinyxml2::XMLAttribute* value = facet.FindAttribute("value");
    if (!value) {
        const std::string message = "Restriction facet must have 'value' attribute" + lineSuffix(facet.GetLineNum());
        throw Result(ResultCodeInvalidFormat, message.c_str());
    }
    // The line reported is the attribute's line, not the facet element's.
    return parseSimpleValue(value->Value(), type, value->GetLineNum());
}

void readRestrictionFacets(const tinyxml2::XMLElement& restriction, MetaDescriptor& target, const MetaDescriptor& base)
{
    SharedPtr<IPropertyValue> lower;
    SharedPtr<IPropertyValue> upper;
    std::vector<SharedPtr<IPropertyValue>> allowed;
    // Starting from an unbounded range means that a lone minLength of 2 gives [2,
    // kUnboundedLength].
    size_t minLength = 0;
    size_t maxLength = kUnboundedLength;
    std::optional<size_t> exactLength;
    FacetKind lastKind = FacetKind::None;

    for (const tinyxml2::XMLElement* facet = restriction.FirstChildElement(); facet;
         facet = facet->NextSiblingElement()) {
        // Only the local name is compared, so facet elements are accepted with any prefix or none.
        const std::string_view name = splitQualifiedName(facet->Name()).second;
        const bool isRange = name == "minInclusive" || name == "maxInclusive";
        const bool isLength = name == "length" || name == "minLength" || name == "maxLength";
        if (!isRange && !isLength && name != "enumeration") {
            const std::string message = "Unrecognized simpleType restriction facet '" + std::string(name) + "(line " +
                                        std::to_string(facet->GetLineNum()) + ").";
            throw Result(ResultCodeOperationNotSupported, message.c_str());
        }
        // Length facets are parsed as unsignedLong counts. Range and enumeration values use
        // target's category, so on an int restriction they must parse as int.
        const MetaDescriptor& valueType = isLength ? findFundamentalType("unsignedLong", facet->GetLineNum()) : target;
        SharedPtr<IPropertyValue> value = parseFacetValue(*facet, valueType);
        const FacetKind kind = isRange ? FacetKind::Range : FacetKind::ValuesAndLengths;
        // Facets are checked in document order. A minInclusive followed by an enumeration throws,
        // while an enumeration together with maxLength is accepted.
        if (lastKind != FacetKind::None && lastKind != kind) {
            const std::string message = "Unexpected mix of simpleType restrictions" + lineSuffix(facet->GetLineNum());
            throw Result(ResultCodeInvalidFormat, message.c_str());
        }
        lastKind = kind;

        // A repeated facet overwrites the earlier one, except enumeration, which collects every
        // value.
        if (name == "minInclusive") {
            lower = std::move(value);
        } else if (name == "maxInclusive") {
            upper = std::move(value);
        } else if (name == "enumeration") {
            allowed.push_back(std::move(value));
        } else if (name == "length") {
            exactLength = parseFacetCount(value);
        } else if (name == "minLength") {
            minLength = parseFacetCount(value);
        } else {
            maxLength = parseFacetCount(value);
        }
    }

    // An open end takes the base's bound: restricting byte with only minInclusive 0 gives [0,
    // 127]. A base without a range constraint makes requireConstraint throw.
    if (lastKind == FacetKind::Range) {
        const INumericRangeConstraint& baseRange = requireConstraint<INumericRangeConstraint>(base);
        target.setConstraint(NumericRangeConstraint(lower ? std::move(lower) : baseRange.getMin(),
                                                    upper ? std::move(upper) : baseRange.getMax()));
    } else if (lastKind == FacetKind::ValuesAndLengths && !allowed.empty()) {
        target.setConstraint(EnumConstraint(std::move(allowed)));
    } else if (lastKind == FacetKind::ValuesAndLengths) {
        // An exact length fixes both ends: length 4 gives [4, 4], whatever minLength or maxLength
        // said.
        target.setConstraint(LengthConstraint(exactLength.value_or(minLength), exactLength.value_or(maxLength)));
    }
}

} // namespace QuorImageSdk::Metadata::Reflect
