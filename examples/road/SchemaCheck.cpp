/*
 * Validates a metadata element against its built-in schema. On failure it throws the validator's
 * Result, with the file path put in front and, where possible, a note of what the failing property
 * allows. The quoted property and parent names are taken from the validator's message and looked
 * up in the schema tree under the root's tag. A constraint visitor then puts that property's
 * constraint into words, which are added to the end of the message.
 */
#include "SchemaCheck.h"

#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/Reflect/IConstraints.h"

#include <optional>
#include <string>
#include <string_view>

namespace Road {

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::Metadata::Reflect::IMetaDescriptor;

std::string textOf(const QuorImageSdk::Metadata::IPropertyValue& value)
{
    const QuorImageSdk::Types::SdkString text = QuorImageSdk::Metadata::propertyValueToString(value, false);
    // Copied with the size the SDK string reports, so no bytes are lost to an embedded zero.
    return std::string(text.c_str(), text.size());
}

// What a constraint lets a value be, in words; empty for a descriptor without one.
class AllowedValues final : public QuorImageSdk::Metadata::Reflect::ISimpleTypeConstraintVisitor {
public:
    void visit(const QuorImageSdk::Metadata::Reflect::INumericRangeConstraint& constraint) override
    {
        // Each visit replaces m_text rather than adding to it, so the text holds only the last
        // constraint visited.
        m_text = "a value from " + textOf(*constraint.getMin()) + " to " + textOf(*constraint.getMax());
    }
    void visit(const QuorImageSdk::Metadata::Reflect::IEnumConstraint& constraint) override
    {
        // Values a and b give "one of 'a', 'b'"; a constraint with no values leaves just "one of".
        m_text = "one of";
        for (size_t i = 0; i < constraint.getValueCount(); ++i) {
            m_text += (i == 0 ? " '" : ", '") + textOf(*constraint.getValue(i)) + "'";
        }
    }
    void visit(const QuorImageSdk::Metadata::Reflect::ILengthConstraint& constraint) override
    {
        m_text = "a length from " + std::to_string(constraint.getMinLength()) + " to " +
                 std::to_string(constraint.getMaxLength());
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// The text between the quotes that follow `after` in `message`, if any.
std::optional<std::string_view> quotedAfter(std::string_view message, std::string_view after)
{
    // Uses the first occurrence of `after` and stops at the next quote, so "Property 'x' in ..."
    // yields "x".
    const size_t start = message.find(after);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t first = start + after.size();
    const size_t end = message.find('\'', first);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return message.substr(first, end - first);
}

// The descriptor of the element `tag` in the schema tree under `descriptor`, depth first.
const IMetaDescriptor* findElement(const IMetaDescriptor& descriptor, std::string_view tag)
{
    // Only descriptors that have sub-descriptors can match, so a leaf property with the same name
    // as the parent is not taken; when two elements share a tag, the first one in depth-first
    // order wins.
    if (descriptor.getName() == tag && descriptor.getSubDescriptorCount() > 0) {
        return &descriptor;
    }
    for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
        if (const IMetaDescriptor* found = findElement(*descriptor.getSubDescriptor(i), tag)) {
            return found;
        }
    }
    return nullptr;
}

// What the schema of `root` allows for the property that the validator's `message` names, as
// " NAME takes ..."; empty when the message names none or the schema gives it no constraint.
std::string allowedFor(const QuorImageSdk::Metadata::IMetaElement& root, std::string_view message)
{
    const std::optional<std::string_view> name = quotedAfter(message, "Property '");
    const std::optional<std::string_view> parent = quotedAfter(message, "in the parent '");
    // The schema is looked up by the tag of the root element passed in, and the parent named in
    // the message is searched for under it.
    const IMetaDescriptor* schema = QuorImageSdk::Metadata::Reflect::findMetaDescriptor(root.getTag());
    if (!name || !parent || !schema) {
        return {};
    }
    const IMetaDescriptor* element = findElement(*schema, *parent);
    // Converted to std::string to get a NUL-terminated name, since a string_view's c_str is not
    // available.
    const IMetaDescriptor* property = element ? element->findSubDescriptor(std::string(*name).c_str()) : nullptr;
    if (!property) {
        return {};
    }
    AllowedValues allowed;
    property->acceptConstraintVisitor(allowed);
    // On success this yields text such as " NAME takes one of 'a', 'b'.", starting with a space so
    // that it follows the message directly.
    return allowed.text().empty() ? std::string() : " " + std::string(*name) + " takes " + allowed.text() + ".";
}

} // namespace

void checkAgainstSchema(const QuorImageSdk::Metadata::IMetaElement& element, const std::filesystem::path& path)
{
    // Success returns without throwing; a failure keeps the validator's result code in the Result
    // thrown.
    const Result valid = QuorImageSdk::Metadata::validateMetaElementBySchema(element);
    if (valid.isSuccess()) {
        return;
    }
    const std::string message = valid.getMessage();
    throw Result(valid.getCode(), (path.string() + ": " + message + allowedFor(element, message)).c_str());
}

} // namespace Road
