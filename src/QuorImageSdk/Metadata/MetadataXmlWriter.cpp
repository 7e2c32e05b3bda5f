#include "QuorImageSdk/Metadata/MetadataXml.h"

#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"
#include "QuorImageSdk/Metadata/detail/PropertyTypeCategoryName.h"
#include "QuorImageSdk/Metadata/detail/PropertyValueParsing.h"
#include "QuorImageSdk/Metadata/detail/XmlCharacters.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace QuorImageSdk::Metadata {

namespace {

using Reflect::IMetaDescriptor;

constexpr size_t kIndentStep = 4;

[[noreturn]] void throwUnwritable(ResultCode code, const std::string& message)
{
    throw Result(code, ("Cannot write metadata XML: " + message).c_str());
}

// Refuses an element name that is no XML name, which XML parsers and the reader refuse, a name
// with a colon, which namespace-aware parsers refuse as a prefix that no document here declares,
// and an element that lies deeper than the reader reads.
void checkElement(const char* name, size_t indent)
{
    if (!isXmlElementName(name)) {
        throwUnwritable(ResultCodeInvalidValue, "'" + quotedXmlName(name) + "' is no XML element name.");
    }
    if (std::string_view(name).find(':') != std::string_view::npos) {
        throwUnwritable(ResultCodeInvalidValue,
                        "'" + quotedXmlName(name) + "' holds a colon, which XML namespaces reserve for prefixes.");
    }
    const size_t depth = indent / kIndentStep + 1;
    if (depth > kMaxXmlElementDepth) {
        throwUnwritable(ResultCodeInvalidArgument, "element '" + quotedXmlName(name) + "' lies " +
                                                       std::to_string(depth) + " levels deep, more than the " +
                                                       std::to_string(kMaxXmlElementDepth) + " levels XML is read to.");
    }
}

// Refuses a member whose name the schema gives the other form, which would not read back as it
// is: the reader reads an element of a schema property's name as that property, and fails on
// text in an element of a schema sub element's name. A member is a sub element when its
// category is 0, as the reader decides.
void checkMemberForm(const IMetaElement& element, const char* name, const IMetaDescriptor* member, bool isProperty)
{
    if (!member || (member->getTypeCategory() == PropertyTypeCategoryElement) != isProperty) {
        return;
    }
    throwUnwritable(ResultCodeInvalidValue, std::string(isProperty ? "property '" : "sub element '") +
                                                quotedXmlName(name) + "' of '" + quotedXmlName(element.getTag()) +
                                                "' is " + (isProperty ? "a sub element" : "a property") +
                                                " in its schema, so it would not read back.");
}

// A value text as a refusal quotes it: at most its first 64 bytes, cut as names are, and "..."
// when it is longer.
std::string quotedText(const Types::SdkString& text)
{
    const std::string_view chars(text.c_str(), text.size());
    return "'" + std::string(leadingCharacters(chars, kQuotedXmlBytes)) +
           (chars.size() > kQuotedXmlBytes ? "...'" : "'");
}

// The refusal of a property whose full text does not parse back into its value, or parses back
// into another value.
[[noreturn]] void refuseTextThatDoesNotReadBack(const std::string& property, int category, const IPropertyValue& value)
{
    const Types::SdkString text = propertyValueToString(value, false);
    bool parses = true;
    try {
        parsePropertyValueOfCategory(category, text.size(), text.c_str());
    } catch (const Result&) {
        parses = false;
    }
    throwUnwritable(ResultCodeInvalidValue,
                    property + " has the text " + quotedText(text) +
                        (parses ? ", which reads back as another value." : ", which does not read back."));
}

// True when an Int holds an unsigned value beyond the signed 64-bit range, which does not parse.
bool exceedsSignedRange(const IPropertyValue& value)
{
    uint64_t unsignedValue = 0;
    return castPropertyValue(value, unsignedValue) &&
           unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
}

// True for a FloatArray without floats. The cast shares the value's storage.
bool isEmptyFloatArray(const IPropertyValue& value)
{
    Types::FloatArray floats;
    castPropertyValue(value, floats);
    return floats.size() == 0;
}

// True when a BlobArray holds an empty Blob, which leaves no word in its text. The cast shares
// the value's storage.
bool holdsEmptyBlob(const IPropertyValue& value)
{
    Types::BlobArray blobs;
    castPropertyValue(value, blobs);
    return std::any_of(blobs.begin(), blobs.end(), [](const Types::Blob& blob) { return blob.size() == 0; });
}

// Refuses a property whose value the reader would not give back. The reader parses the text of
// a member that the schema gives a category other than String by that category, so the value
// must be of that category, and its full text must parse back into it. The texts of Bool, Float,
// Rational, Blob, UInt16Array and UUID values always do (a float's text reads back as itself), so
// they cost nothing here; what does not read back is found on the value, without its text: no
// text reads as an empty FloatArray, an empty Blob leaves no word in a BlobArray's text, and an
// Int beyond the signed 64-bit range does not parse. The texts of String members and of members
// the schema does not know are read as written (as String values).
void checkValueReadsBack(const IMetaElement& element, const char* name, const IMetaDescriptor* member,
                         const IPropertyValue& value)
{
    const int category = member ? member->getTypeCategory() : PropertyTypeCategoryString;
    if (category == PropertyTypeCategoryElement || category == PropertyTypeCategoryString) {
        return;
    }
    const auto property = [&] {
        return "property '" + quotedXmlName(name) + "' of '" + quotedXmlName(element.getTag()) + "'";
    };
    if (value.getTypeCategory() != category) {
        throwUnwritable(ResultCodeInvalidValue, property() + " holds a value of type " + value.getTypeName() +
                                                    ", where its schema gives " + propertyTypeCategoryName(category) +
                                                    ", so it would not read back.");
    }
    const bool readsBack = (category != PropertyTypeCategoryInt || !exceedsSignedRange(value)) &&
                           (category != PropertyTypeCategoryFloatArray || !isEmptyFloatArray(value)) &&
                           (category != PropertyTypeCategoryBlobArray || !holdsEmptyBlob(value));
    if (!readsBack) {
        refuseTextThatDoesNotReadBack(property(), category, value);
    }
}

// One member of an element as the writer places it: a property (value set) or a sub element.
struct PlacedMember {
    size_t slot = 0;
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    const IMetaElement* subElement = nullptr;
    const IMetaDescriptor* descriptor = nullptr;
};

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
        for (const PlacedMember& member : placedMembers(element, descriptor)) {
            if (member.subElement) {
                writeElement(*member.subElement, member.descriptor, {}, inner);
            } else {
                writeProperty(member.name, *member.value, inner);
            }
        }

        m_text.append(indent, ' ');
        m_text += "</";
        m_text += element.getTag();
        m_text += ">\n";
    }

    std::string& text() { return m_text; }

private:
    // The slot of each member of a schema: its place in the schema's order, the place of the
    // choice's first member for a member of a choice.
    using SchemaSlots = std::unordered_map<const IMetaDescriptor*, size_t>;

    // The element's members in the order they are written, found in one pass over each list so
    // that writing takes time linear in the tree's size: the members the schema knows first, in
    // schema order, so that the document follows the schema's sequence (a choice's members
    // stand where the choice does, properties before sub elements, each in the element's
    // order), then the members the schema does not know, properties before sub elements.
    std::vector<PlacedMember> placedMembers(const IMetaElement& element, const IMetaDescriptor* descriptor)
    {
        const SchemaSlots* slots = descriptor ? &slotsOf(*descriptor) : nullptr;
        const size_t unknownSlot = descriptor ? descriptor->getSubDescriptorCount() : 0;
        const auto slotOf = [&](const IMetaDescriptor* member) {
            if (!member) {
                return unknownSlot;
            }
            const auto entry = slots->find(member);
            return entry != slots->end() ? entry->second : unknownSlot;
        };
        std::vector<PlacedMember> members;
        members.reserve(element.getPropertyCount() + element.getSubElementCount());
        for (size_t i = 0; i < element.getPropertyCount(); ++i) {
            PlacedMember property;
            element.getPropertyAt(i, property.name, property.value);
            const IMetaDescriptor* member = subDescriptorOf(descriptor, property.name);
            checkMemberForm(element, property.name, member, true);
            checkValueReadsBack(element, property.name, member, *property.value);
            property.slot = slotOf(member);
            members.push_back(std::move(property));
        }
        for (size_t i = 0; i < element.getSubElementCount(); ++i) {
            PlacedMember sub;
            sub.subElement = element.getSubElement(i);
            sub.name = sub.subElement->getTag();
            sub.descriptor = subDescriptorOf(descriptor, sub.name);
            checkMemberForm(element, sub.name, sub.descriptor, false);
            sub.slot = slotOf(sub.descriptor);
            members.push_back(std::move(sub));
        }
        return inSlotOrder(std::move(members), unknownSlot + 1);
    }

    // The members ordered by slot, keeping their order within a slot (a counting sort).
    static std::vector<PlacedMember> inSlotOrder(std::vector<PlacedMember> members, size_t slotCount)
    {
        std::vector<size_t> next(slotCount + 1, 0);
        for (const PlacedMember& member : members) {
            ++next[member.slot + 1];
        }
        std::partial_sum(next.begin(), next.end(), next.begin());
        std::vector<PlacedMember> ordered(members.size());
        for (PlacedMember& member : members) {
            ordered[next[member.slot]++] = std::move(member);
        }
        return ordered;
    }

    // The slots of a schema's members, worked out once per schema element.
    const SchemaSlots& slotsOf(const IMetaDescriptor& descriptor)
    {
        const auto [entry, added] = m_schemaSlots.try_emplace(&descriptor);
        if (added) {
            std::unordered_map<size_t, size_t> choiceSlots;
            for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
                const IMetaDescriptor* member = descriptor.getSubDescriptor(i);
                size_t group = 0;
                const size_t slot = member->getChoiceGroup(group) ? choiceSlots.try_emplace(group, i).first->second : i;
                entry->second.try_emplace(member, slot);
            }
        }
        return entry->second;
    }

    static const IMetaDescriptor* subDescriptorOf(const IMetaDescriptor* descriptor, const char* name)
    {
        return descriptor ? descriptor->findSubDescriptor(name) : nullptr;
    }

    void writeProperty(const char* name, const IPropertyValue& value, size_t indent)
    {
        checkElement(name, indent);
        const Types::SdkString text = propertyValueToString(value, m_abbreviate);
        const std::string_view chars(text.c_str(), text.size());
        if (const size_t pos = findNonXmlCharacter(chars); pos != std::string_view::npos) {
            throwUnwritable(ResultCodeInvalidValue, "the text of property '" + quotedXmlName(name) +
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
    // Node-based, so that a reference to one entry stays valid while others are added.
    std::unordered_map<const IMetaDescriptor*, SchemaSlots> m_schemaSlots;
};

} // namespace

Types::SdkString metaElementToXml(const IMetaElement& root, bool abbreviate)
{
    try {
        XmlWriter writer(abbreviate);
        writer.writeDeclaration();
        const IMetaDescriptor* descriptor = nullptr;
        std::string_view targetNamespace;
        // A root that no built-in schema defines is written without a namespace, its members in
        // its own order; the reader refuses such a document.
        Reflect::findMetaDescriptor(root.getTag(), descriptor, targetNamespace);
        writer.writeElement(root, descriptor, targetNamespace, 0);
        return Types::SdkString(std::string_view(writer.text()));
    } catch (const Result&) {
        throw;
    } catch (...) {
        // A shortage of memory (or any other exception) is reported as the header promises.
        throw resultFromCurrentException();
    }
}

} // namespace QuorImageSdk::Metadata
