#include "QuorImageSdk/Metadata/MetadataXml.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"
#include "QuorImageSdk/Metadata/detail/PropertyValueParsing.h"
#include "QuorImageSdk/Metadata/detail/XmlCharacters.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <tinyxml2.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace QuorImageSdk::Metadata {

namespace {

using Reflect::IMetaDescriptor;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

Result failure(int32_t code, const std::string& message)
{
    return Result(code, message.c_str());
}

// What a refusal of the tree's members says the document holds too many of.
constexpr std::string_view kMembers = "members (sub elements and properties)";

// The text of an element, when its content starts with text: comments before it are passed
// over, and the text is that of every text node (CDATA included) up to the first child
// element, so that a text split by a comment or a processing instruction reads whole. None
// when the first node other than a comment is not text. Each part is charged to budget before
// it is copied.
std::optional<std::string> elementText(const XMLElement& element, XmlReadingBudget& budget)
{
    const XMLNode* node = element.FirstChild();
    while (node && node->ToComment()) {
        node = node->NextSibling();
    }
    if (!node || !node->ToText()) {
        return std::nullopt;
    }
    std::string text;
    for (; node && !node->ToElement(); node = node->NextSibling()) {
        if (const tinyxml2::XMLText* part = node->ToText()) {
            const std::string_view chars = part->Value();
            budget.charge(chars.size() * kXmlTextByteCharge, kMembers);
            text += chars;
        }
    }
    return text;
}

// Refuses a name or a text that the parser takes but no XML document carries (the parser takes
// every byte from 0x80 in names, and control characters and bytes that are no UTF-8 in texts),
// as the writer would refuse to write it back.
void checkCarriedByXml(const char* name, const std::optional<std::string>& text)
{
    if (!isXmlElementName(name)) {
        throw failure(ResultCodeInvalidFormat,
                      "Failed to parse XML string. '" + quotedXmlName(name) + "' is no XML element name.");
    }
    if (const size_t pos = text ? findNonXmlCharacter(*text) : std::string_view::npos; pos != std::string_view::npos) {
        throw failure(ResultCodeInvalidFormat, "Failed to parse XML string. The text of XML element '" +
                                                   quotedXmlName(name) +
                                                   "' holds a character that XML cannot carry, or bytes that are "
                                                   "no UTF-8, at byte " +
                                                   std::to_string(pos) + ".");
    }
}

// The words of a BlobArray text, each of which is a blob of its own.
size_t wordsOf(std::string_view text)
{
    size_t count = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
        count += !blank && !inWord ? 1 : 0;
        inWord = !blank;
    }
    return count;
}

SharedPtr<IPropertyValue> propertyValue(const char* name, const std::optional<std::string>& text, int category,
                                        XmlReadingBudget& budget)
{
    if (text && category == PropertyTypeCategoryBlobArray) {
        budget.charge(wordsOf(*text) * kXmlBlobCharge, "blobs in its BlobArray texts");
    }
    if (text && category == PropertyTypeCategoryFloatArray) {
        budget.charge(text->size() * kXmlFloatArrayTextByteCharge, "numbers in its FloatArray texts");
    }
    if (text) {
        return parsePropertyValueOfCategory(category, text->size(), text->c_str());
    }
    if (category == PropertyTypeCategoryString) {
        return makePropertyValue("");
    }
    throw failure(ResultCodeInvalidFormat,
                  "XML element '" + quotedXmlName(name) + "' must have text value as it should be a property element.");
}

Result readChildren(const XMLElement& parent, const IMetaDescriptor* descriptor, IMetaElement& target,
                    XmlReadingBudget& budget)
{
    for (const XMLElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* name = child->Name();
        budget.charge(kXmlMemberCharge + std::strlen(name) * kXmlTextByteCharge, kMembers);
        const std::optional<std::string> text = elementText(*child, budget);
        checkCarriedByXml(name, text);
        const IMetaDescriptor* member = descriptor ? descriptor->findSubDescriptor(name) : nullptr;
        if (member && member->getTypeCategory() != PropertyTypeCategoryElement) {
            target.setProperty(name, propertyValue(name, text, member->getTypeCategory(), budget));
            continue;
        }
        if (member && text) {
            return failure(ResultCodeInvalidFormat, "XML element '" + quotedXmlName(name) +
                                                        "' must not have text value as it should be a meta element.");
        }
        if (!member && text) {
            target.setProperty(name, makePropertyValue(std::string_view(*text)));
            continue;
        }
        Result result = readChildren(*child, member, *target.addSubElement(name), budget);
        if (!result.isSuccess()) {
            return result;
        }
    }
    return Result::success();
}

Result readDocument(const char* text, size_t length, SharedPtr<IMetaElement>& result)
{
    // Before the parser, whose time grows with the square of the attributes of a tag and of the
    // broken character references of a text, and which decodes references to what XML cannot
    // carry into other texts.
    XmlReadingBudget budget(length);
    checkXmlBeforeParsing(std::string_view(text, length), budget);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        return failure(ResultCodeInvalidFormat,
                       std::string("Failed to parse XML string. XML parsing error: ") + document.ErrorName() + ".");
    }
    result = SharedPtr<IMetaElement>();
    const XMLElement* root = document.FirstChildElement();
    if (!root) {
        return failure(ResultCodeInvalidFormat, "Provided XML buffer does not contain root element.");
    }
    const IMetaDescriptor* descriptor = Reflect::findMetaDescriptor(root->Name());
    if (!descriptor) {
        return failure(ResultCodeInvalidArgument, "Unknown XML root element '" + quotedXmlName(root->Name()) + "'.");
    }
    result = createMetaElement(root->Name());
    return readChildren(*root, descriptor, *result, budget);
}

} // namespace

Result metaElementFromXml(const char* text, size_t length, SharedPtr<IMetaElement>& result)
{
    return guardInterfaceCall([&] { return readDocument(text, length, result); });
}

} // namespace QuorImageSdk::Metadata
