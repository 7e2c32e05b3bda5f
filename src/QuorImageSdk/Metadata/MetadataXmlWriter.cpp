#include "QuorImageSdk/Metadata/MetadataXml.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/detail/Hashing.h"
#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"
#include "QuorImageSdk/Metadata/detail/XmlCharacters.h"
#include "QuorImageSdk/Types/Result.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace QuorImageSdk::Metadata {

namespace {

using Reflect::IMetaDescriptor;

constexpr size_t kIndentStep = 4;

[[noreturn]] void throwUnwritable(ResultCode code, const std::string& message)
{
    throw Result(code, ("Cannot write metadata XML: " + message).c_str());
}

// Refuses an element name that is no XML name, which XML parsers and the reader refuse, and an
// element that lies deeper than the reader reads.
void checkElement(const char* name, size_t indent)
{
    if (!isXmlElementName(name)) {
        throwUnwritable(ResultCodeInvalidValue, "'" + std::string(name) + "' is no XML element name.");
    }
    const size_t depth = indent / kIndentStep + 1;
    if (depth > kMaxXmlElementDepth) {
        throwUnwritable(ResultCodeInvalidArgument, "element '" + std::string(name) + "' lies " + std::to_string(depth) +
                                                       " levels deep, more than the " +
                                                       std::to_string(kMaxXmlElementDepth) + " levels XML is read to.");
    }
}

class XmlWriter {
public:
    explicit XmlWriter(bool abbreviate)
        : m_abbreviate(abbreviate)
    {
    }

    void writeDeclaration() { m_text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

    void writeElement(const IMetaElement& element, const IMetaDescriptor* descriptor, std::string_view targetNamespace,
                      size_t indent)
    {
        checkElement(element.getTag(), indent);
        m_text.append(indent, ' ');
        m_text += '<';
        m_text += element.getTag();
        if (!targetNamespace.empty()) {
            m_text += " xmlns=\"";
            m_text += targetNamespace;
            m_text += '"';
        }
        m_text += ">\n";

        const size_t inner = indent + kIndentStep;
        std::unordered_set<uint64_t> listed;
        if (descriptor) {
            listed = namesListedOutsideChoices(*descriptor);
            writeSchemaMembers(element, *descriptor, listed, inner);
        }
        for (size_t i = 0; i < element.getPropertyCount(); ++i) {
            const char* name = nullptr;
            SharedPtr<IPropertyValue> value;
            element.getPropertyAt(i, name, value);
            if (!listed.count(hashText(name)) && !choiceGroupOf(descriptor, name)) {
                writeProperty(name, *value, inner);
            }
        }
        for (size_t i = 0; i < element.getSubElementCount(); ++i) {
            const IMetaElement& sub = *element.getSubElement(i);
            if (!listed.count(hashText(sub.getTag())) && !choiceGroupOf(descriptor, sub.getTag())) {
                writeElement(sub, subDescriptorOf(descriptor, sub.getTag()), {}, inner);
            }
        }

        m_text.append(indent, ' ');
        m_text += "</";
        m_text += element.getTag();
        m_text += ">\n";
    }

    std::string& text() { return m_text; }

private:
    // The names the schema lists outside choices: each is written only where and in the form
    // the schema gives it.
    static std::unordered_set<uint64_t> namesListedOutsideChoices(const IMetaDescriptor& descriptor)
    {
        std::unordered_set<uint64_t> listed;
        for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
            const IMetaDescriptor& member = *descriptor.getSubDescriptor(i);
            size_t group = 0;
            if (!member.getChoiceGroup(group)) {
                listed.insert(hashText(member.getName()));
            }
        }
        return listed;
    }

    static const IMetaDescriptor* subDescriptorOf(const IMetaDescriptor* descriptor, const char* name)
    {
        return descriptor ? descriptor->findSubDescriptor(name) : nullptr;
    }

    // The choice group of the schema member of that name, when the schema has it in a choice.
    static std::optional<size_t> choiceGroupOf(const IMetaDescriptor* descriptor, const char* name)
    {
        const IMetaDescriptor* member = subDescriptorOf(descriptor, name);
        size_t group = 0;
        if (member && member->getChoiceGroup(group)) {
            return group;
        }
        return std::nullopt;
    }

    // The members the schema knows, in schema order, so that the document follows the schema's
    // sequence. A member listed outside a choice is written only in the form the schema gives
    // it. A member is an element when its category is 0, as the reader decides: the wildcard
    // has no members of its own, yet an element of its name reads as a sub element and must be
    // written as one. The members of a choice are written where the choice stands.
    void writeSchemaMembers(const IMetaElement& element, const IMetaDescriptor& descriptor,
                            const std::unordered_set<uint64_t>& listed, size_t indent)
    {
        std::unordered_set<size_t> writtenChoices;
        for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
            const IMetaDescriptor& member = *descriptor.getSubDescriptor(i);
            size_t group = 0;
            if (member.getChoiceGroup(group)) {
                if (writtenChoices.insert(group).second) {
                    writeChoiceMembers(element, descriptor, group, listed, indent);
                }
                continue;
            }
            const char* name = member.getName();
            if (member.getTypeCategory() == PropertyTypeCategoryElement) {
                for (size_t nth = 0; const IMetaElement* sub = element.getSubElement(name, nth); ++nth) {
                    writeElement(*sub, &member, {}, indent);
                }
            } else if (const SharedPtr<IPropertyValue> value = element.getProperty(name)) {
                writeProperty(name, *value, indent);
            }
        }
    }

    // The element's members of one choice, in whatever form they have: properties, then sub
    // elements, each in the element's order.
    void writeChoiceMembers(const IMetaElement& element, const IMetaDescriptor& descriptor, size_t group,
                            const std::unordered_set<uint64_t>& listed, size_t indent)
    {
        const auto inChoice = [&](const char* name) {
            return !listed.count(hashText(name)) && choiceGroupOf(&descriptor, name) == group;
        };
        for (size_t i = 0; i < element.getPropertyCount(); ++i) {
            const char* name = nullptr;
            SharedPtr<IPropertyValue> value;
            element.getPropertyAt(i, name, value);
            if (inChoice(name)) {
                writeProperty(name, *value, indent);
            }
        }
        for (size_t i = 0; i < element.getSubElementCount(); ++i) {
            const IMetaElement& sub = *element.getSubElement(i);
            if (inChoice(sub.getTag())) {
                writeElement(sub, descriptor.findSubDescriptor(sub.getTag()), {}, indent);
            }
        }
    }

    void writeProperty(const char* name, const IPropertyValue& value, size_t indent)
    {
        checkElement(name, indent);
        const Types::SdkString text = propertyValueToString(value, m_abbreviate);
        const std::string_view chars(text.c_str(), text.size());
        if (const size_t pos = findNonXmlCharacter(chars); pos != std::string_view::npos) {
            throwUnwritable(ResultCodeInvalidValue, "the text of property '" + std::string(name) +
                                                        "' holds a character that XML cannot carry, or bytes that "
                                                        "are no UTF-8, at byte " +
                                                        std::to_string(pos) + ".");
        }
        m_text.append(indent, ' ');
        m_text += '<';
        m_text += name;
        m_text += '>';
        appendEscaped(chars);
        m_text += "</";
        m_text += name;
        m_text += ">\n";
    }

    // Writes a value text so that the reader gives it back unchanged. Markup characters become
    // entity references, so that a text such as "x</a><b>y" does not read as new elements. The
    // reader passes over white space before markup and turns a carriage return into a line
    // feed, so a text of white space only is written as character references, and so is every
    // carriage return. The empty text is an empty CDATA section: without any text the element
    // would read as a sub element (or, for a typed item, fail for want of a text).
    void appendEscaped(std::string_view text)
    {
        if (text.empty()) {
            m_text += "<![CDATA[]]>";
            return;
        }
        const bool blankOnly = std::all_of(text.begin(), text.end(), isXmlBlank);
        for (const char c : text) {
            if (blankOnly || c == '\r') {
                appendCharacterReference(c);
                continue;
            }
            switch (c) {
            case '&':
                m_text += "&amp;";
                break;
            case '<':
                m_text += "&lt;";
                break;
            case '>':
                m_text += "&gt;";
                break;
            default:
                m_text += c;
            }
        }
    }

    void appendCharacterReference(char c)
    {
        m_text += "&#";
        m_text += std::to_string(static_cast<unsigned char>(c));
        m_text += ';';
    }

    // The characters the XML parser counts as white space.
    static bool isXmlBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool m_abbreviate;
    std::string m_text;
};

} // namespace

Types::SdkString metaElementToXml(const IMetaElement& root, bool abbreviate)
{
    XmlWriter writer(abbreviate);
    writer.writeDeclaration();
    const IMetaDescriptor* descriptor = nullptr;
    std::string_view targetNamespace;
    if (!Reflect::findMetaDescriptor(root.getTag(), descriptor, targetNamespace)) {
        descriptor = nullptr;
        targetNamespace = {};
    }
    writer.writeElement(root, descriptor, targetNamespace, 0);
    return Types::SdkString(std::string_view(writer.text()));
}

} // namespace QuorImageSdk::Metadata
