#include "QuorImageSdk/Metadata/MetadataXml.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueParsing.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>

namespace QuorImageSdk::Metadata {

namespace {

using Reflect::IMetaDescriptor;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

Result failure(int32_t code, const std::string& message)
{
    return Result(code, message.c_str());
}

// The text of an element: comments at the start of its content are passed over, and the next
// node gives the text when it is a text node (CDATA included). Null when there is none.
const char* elementText(const XMLElement& element)
{
    const XMLNode* node = element.FirstChild();
    while (node && node->ToComment()) {
        node = node->NextSibling();
    }
    const tinyxml2::XMLText* text = node ? node->ToText() : nullptr;
    return text ? text->Value() : nullptr;
}

SharedPtr<IPropertyValue> propertyValue(const char* name, const char* text, int category)
{
    if (text) {
        return parsePropertyValueOfCategory(category, std::strlen(text), text);
    }
    if (category == PropertyTypeCategoryString) {
        return makePropertyValue("");
    }
    throw failure(ResultCodeInvalidFormat,
                  "XML element '" + std::string(name) + "' must have text value as it should be a property element.");
}

Result readChildren(const XMLElement& parent, const IMetaDescriptor* descriptor, IMetaElement& target)
{
    for (const XMLElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* name = child->Name();
        const char* text = elementText(*child);
        const IMetaDescriptor* member = descriptor ? descriptor->findSubDescriptor(name) : nullptr;
        if (member && member->getTypeCategory() != PropertyTypeCategoryElement) {
            target.setProperty(name, propertyValue(name, text, member->getTypeCategory()));
            continue;
        }
        if (member && text) {
            return failure(ResultCodeInvalidFormat, "XML element '" + std::string(name) +
                                                        "' must not have text value as it should be a meta element.");
        }
        if (!member && text) {
            target.setProperty(name, makePropertyValue(text));
            continue;
        }
        Result result = readChildren(*child, member, *target.addSubElement(name));
        if (!result.isSuccess()) {
            return result;
        }
    }
    return Result::success();
}

Result readDocument(const char* text, size_t length, SharedPtr<IMetaElement>& result)
{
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
        return failure(ResultCodeInvalidArgument, "Unknown XML root element '" + std::string(root->Name()) + "'.");
    }
    result = createMetaElement(root->Name());
    return readChildren(*root, descriptor, *result);
}

} // namespace

Result metaElementFromXml(const char* text, size_t length, SharedPtr<IMetaElement>& result)
{
    return guardInterfaceCall([&] { return readDocument(text, length, result); });
}

} // namespace QuorImageSdk::Metadata
