#include "DescriptorShape.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"

#include <cstdio>
#include <limits>

namespace QuorImageSdk::Metadata::Reflect::testing {

namespace {

class ValueDescriber final : public IPropertyValueVisitor {
public:
    std::string text;

    void visit(bool v) override { text = std::string("b:") + (v ? "true" : "false"); }
    void visit(int8_t v) override { text = "i8:" + std::to_string(v); }
    void visit(uint8_t v) override { text = "u8:" + std::to_string(v); }
    void visit(int16_t v) override { text = "i16:" + std::to_string(v); }
    void visit(uint16_t v) override { text = "u16:" + std::to_string(v); }
    void visit(int32_t v) override { text = "i32:" + std::to_string(v); }
    void visit(uint32_t v) override { text = "u32:" + std::to_string(v); }
    void visit(int64_t v) override { text = "i64:" + std::to_string(v); }
    void visit(uint64_t v) override { text = "u64:" + std::to_string(v); }
    void visit(const Types::Rational& v) override
    {
        text = "r:" + std::to_string(v.numerator()) + "/" + std::to_string(v.denominator());
    }
    void visit(float v) override
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "f:%.9g", static_cast<double>(v));
        text = buffer;
    }
    void visit(const char* chars, size_t length) override { text = "s:" + std::string(chars, length); }
    void visit(const Types::Blob&) override {}
    void visit(const Types::BlobArray&) override {}
    void visit(const Types::FloatArray&) override {}
    void visit(const Types::UInt16Array&) override {}
    void visit(const Types::UUID&) override {}
};

std::string describeLength(size_t length)
{
    return length == std::numeric_limits<size_t>::max() ? "max" : std::to_string(length);
}

class ConstraintDescriber final : public ISimpleTypeConstraintVisitor {
public:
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
    if (descriptor.getTypeCategory() != 0) {
        text += ':';
        text += std::to_string(descriptor.getTypeCategory());
    }
    text += descriptor.isOptional() ? "?" : "";
    text += descriptor.isMultiple() ? "*" : "";
    size_t group = 0;
    if (descriptor.getChoiceGroup(group)) {
        text += '@';
        text += std::to_string(group);
    }
    text += descriptor.isEnabled() ? "" : "!";
    if (const SharedPtr<IPropertyValue> value = descriptor.getDefaultValue()) {
        text += '=';
        text += describeValue(value.get());
    }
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

} // namespace QuorImageSdk::Metadata::Reflect::testing
