/*
 * Renders metadata values, constraints and descriptors as compact strings that tests can compare.
 * describeValue runs a value through a visitor adapter that tags bools, numbers, rationals and
 * text with their type. Any other type falls back to its type name plus propertyValueToString.
 * describeConstraint lets the descriptor's constraint visit a describer that starts at "none".
 * describeShape joins name, category, flags, choice group, default value and sub-descriptors,
 * recursing into each sub-descriptor.
 */
#include "DescriptorShape.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"

#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

namespace TestSupport {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata;
using namespace QuorImageSdk::Metadata::Reflect;

namespace {

// Names the type of a number, bool or text with its value ("i8:-3", "f:0.5"); the other types
// leave the text empty.
struct ValueDescription {
    std::string text;

    void operator()(bool v) { text = std::string("b:") + (v ? "true" : "false"); }
    void operator()(const Types::Rational& v)
    {
        text = "r:" + std::to_string(v.numerator()) + "/" + std::to_string(v.denominator());
    }
    void operator()(float v)
    {
        char buffer[32];
        // %.9g keeps enough digits to tell any two floats apart. For example, 0.1f prints as
        // f:0.100000001.
        std::snprintf(buffer, sizeof buffer, "f:%.9g", static_cast<double>(v));
        text = buffer;
    }
    void operator()(const char* chars, size_t length) { text = "s:" + std::string(chars, length); }
    template <typename Value>
    void operator()(const Value& v)
    {
        if constexpr (std::is_integral_v<Value>) {
            // The width comes from sizeof, so an int8_t of -3 gives i8:-3 and a uint16_t of 7
            // gives u16:7. Other types leave text empty.
            text = (std::is_signed_v<Value> ? "i" : "u") + std::to_string(8 * sizeof(Value)) + ":" + std::to_string(v);
        }
    }
};

using ValueDescriber = PropertyValueVisitorAdapter<ValueDescription>;

std::string describeLength(size_t length)
{
    // The largest size_t prints as "max", so lengths 0 and SIZE_MAX give length(0..max).
    return length == std::numeric_limits<size_t>::max() ? "max" : std::to_string(length);
}

class ConstraintDescriber final : public ISimpleTypeConstraintVisitor {
public:
    // Stays "none" when the descriptor accepts the visitor without calling any visit.
    std::string text = "none";

    void visit(const INumericRangeConstraint& c) override
    {
        text = "range(" + describeValue(c.getMin().get()) + ".." + describeValue(c.getMax().get()) + ")";
    }
    void visit(const IEnumConstraint& c) override
    {
        text = "enum(";
        for (size_t i = 0; i < c.getValueCount(); ++i) {
            text += i ? "," : "";
            text += describeValue(c.getValue(i).get());
        }
        text += ")";
    }
    void visit(const ILengthConstraint& c) override
    {
        text = "length(" + describeLength(c.getMinLength()) + ".." + describeLength(c.getMaxLength()) + ")";
    }
};

} // namespace

std::string describeValue(const IPropertyValue* value)
{
    if (!value) {
        return "null";
    }
    ValueDescriber describer;
    value->accept(describer);
    // Empty text means the visitor met a type it does not tag, so the generic string is used
    // instead.
    if (describer.text.empty()) {
        return std::string(value->getTypeName()) + ":" + propertyValueToString(*value, false).c_str();
    }
    return describer.text;
}

std::string describeConstraint(const IMetaDescriptor& descriptor)
{
    ConstraintDescriber describer;
    descriptor.acceptConstraintVisitor(describer);
    return describer.text;
}

std::string describeShape(const IMetaDescriptor& descriptor)
{
    std::string text = descriptor.getName();
    // Category 0 is left out. For example, name "gain", category 3, optional, enabled, with
    // default f:0.5, gives gain:3?=f:0.5.
    if (descriptor.getTypeCategory() != 0) {
        text += ':';
        text += std::to_string(descriptor.getTypeCategory());
    }
    text += descriptor.isOptional() ? "?" : "";
    text += descriptor.isMultiple() ? "*" : "";
    size_t group = 0;
    // The group is appended only when getChoiceGroup returns true.
    if (descriptor.getChoiceGroup(group)) {
        text += '@';
        text += std::to_string(group);
    }
    text += descriptor.isEnabled() ? "" : "!";
    if (const SharedPtr<IPropertyValue> value = descriptor.getDefaultValue()) {
        text += '=';
        text += describeValue(value.get());
    }
    // Sub-descriptors are rendered recursively inside braces and separated by commas, so nesting
    // shows as, for example, a{b,c{d}}.
    if (const size_t count = descriptor.getSubDescriptorCount()) {
        text += "{";
        for (size_t i = 0; i < count; ++i) {
            text += i ? "," : "";
            text += describeShape(*descriptor.getSubDescriptor(i));
        }
        text += "}";
    }
    return text;
}

} // namespace TestSupport
