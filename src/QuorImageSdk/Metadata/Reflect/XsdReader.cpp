/*
 * Translates one XML Schema text, parsed with tinyxml2, into MetaDescriptor trees held in
 * XsdSchema::Impl: top-level elements go to schema.elements and named types to schema.types. The
 * translation is a recursive descent over the DOM. readSchemaRoot dispatches the top-level nodes,
 * and readElement resolves an element's type, by reference or inline definition, then copies that
 * type into a descriptor named after the element. The sequence, choice, all and group readers
 * append such element descriptors to their parent. A type must be declared before it is
 * referenced, and every copy is charged against kMaxSchemaDescriptors so that types copying each
 * other cannot grow without bound.
 */
#include "QuorImageSdk/Metadata/Reflect/detail/XsdReader.h"

#include "QuorImageSdk/Metadata/Reflect/detail/XsdQualifiedName.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSimpleTypes.h"
#include "QuorImageSdk/Types/Result.h"

#include <tinyxml2.h>

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace QuorImageSdk::Metadata::Reflect {

namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

// The only namespace that a prefixed xmlns attribute on the root may bind.
constexpr std::string_view kXmlSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

// Every reader error leaves through here as a thrown Result carrying a code and a message.
[[noreturn]] void fail(int32_t code, const std::string& message)
{
    throw Result(code, message.c_str());
}

std::string lineSuffix(int line)
{
    return " (line " + std::to_string(line) + ").";
}

// Drops any prefix, so "xs:element" and "element" both give "element".
std::string_view localName(const XMLElement& element)
{
    return splitQualifiedName(element.Name()).second;
}

// A missing attribute becomes an empty view, so callers cannot tell an absent attribute from an
// empty one.
std::string_view attributeText(const XMLElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value ? std::string_view(value) : std::string_view();
}

// Forward declarations, because the readers recurse into one another.
void readSequence(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent);
void readChoice(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent);
void readAll(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent);
void readGroup(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent);
MetaDescriptor readSimpleType(XsdSchema::Impl& schema, const XMLElement& element);
MetaDescriptor readComplexType(XsdSchema::Impl& schema, const XMLElement& element);

// Sets optional from minOccurs (0 or 1) and multiple from maxOccurs (1 or "unbounded").
void readOccurrence(const XMLElement& element, MetaDescriptor& target)
{
    bool optional = false;
    // An absent minOccurs or maxOccurs keeps the XML Schema default of exactly one occurrence:
    // required and single.
    if (const XMLAttribute* minOccurs = element.FindAttribute("minOccurs")) {
        const int line = minOccurs->GetLineNum();
        int count = 0;
        if (minOccurs->QueryIntValue(&count) != tinyxml2::XML_SUCCESS) {
            fail(ResultCodeInvalidFormat, "Failed to parse minOccurs attribute (line" + std::to_string(line) + ").");
        }
        // Only 0 and 1 fit the optional flag; minOccurs="2", for example, fails with
        // ResultCodeInvalidValue.
        if (count != 0 && count != 1) {
            fail(ResultCodeInvalidValue,
                 "Unsupported minOccurs value '" + std::to_string(count) + "' (line " + std::to_string(line) + "'");
        }
        optional = count == 0;
    }
    bool multiple = false;
    if (const XMLAttribute* maxOccurs = element.FindAttribute("maxOccurs")) {
        const int line = maxOccurs->GetLineNum();
        if (std::string_view(maxOccurs->Value()) == "unbounded") {
            multiple = true;
        } else {
            int count = 0;
            if (maxOccurs->QueryIntValue(&count) != tinyxml2::XML_SUCCESS) {
                fail(ResultCodeInvalidFormat,
                     "Failed to parse maxOccurs attribute (line" + std::to_string(line) + ").");
            }
            if (count != 1) {
                fail(ResultCodeInvalidValue,
                     "Unsupported maxOccurs value '" + std::to_string(count) + "' (line " + std::to_string(line) + "'");
            }
        }
    }
    // Both flags are always written, so this call replaces any occurrence that mergeFrom copied in
    // earlier.
    target.setOptional(optional);
    target.setMultiple(multiple);
}

// The number of descriptors in tree, itself included, counted only up to just past limit.
size_t countDescriptors(const IMetaDescriptor& tree, size_t limit)
{
    size_t count = 1;
    // The loop stops once count passes limit, and each child gets what is left, limit - count,
    // which cannot go negative. Example: limit 2 and a root with three leaves gives count 1, then
    // 2, then 3, and the loop stops there, returning 3.
    for (size_t i = 0; i < tree.getSubDescriptorCount() && count <= limit; ++i) {
        count += countDescriptors(*tree.getSubDescriptor(i), limit - count);
    }
    return count;
}

// Counts the descriptors that a copy of type is about to make against the schema's budget.
void chargeCopy(XsdSchema::Impl& schema, const MetaDescriptor& type, int line)
{
    // countDescriptors returns more than remaining exactly when the copy would exceed the budget.
    const size_t remaining = kMaxSchemaDescriptors - schema.descriptorCount;
    const size_t count = countDescriptors(type, remaining);
    if (count > remaining) {
        fail(ResultCodeOperationNotSupported, "Schema text makes more than " + std::to_string(kMaxSchemaDescriptors) +
                                                  " descriptors; its types copy each other too often" +
                                                  lineSuffix(line));
    }
    // The copy's size is recorded only when it fits.
    schema.descriptorCount += count;
}

// The type a type or base attribute names: a fundamental type under the schema's XML Schema
// prefix, or a named type declared earlier in this text.
const MetaDescriptor& resolveTypeReference(XsdSchema::Impl& schema, std::string_view qualifiedName, int line)
{
    const auto [prefix, local] = splitQualifiedName(qualifiedName);
    // A name under xsdPrefix goes to findFundamentalType, any other prefix fails, and a name
    // without a prefix is looked up in schema.types. When xsdPrefix is empty, every unprefixed
    // name takes that last path.
    if (!prefix.empty() && prefix == schema.xsdPrefix) {
        return findFundamentalType(local, line);
    }
    if (!prefix.empty()) {
        fail(ResultCodeOperationNotSupported,
             "Type reference outside of the schema definitions is not supported" + lineSuffix(line));
    }
    // Only types entered so far are found, so a forward reference fails here.
    const auto entry = schema.types.find(local);
    if (entry == schema.types.end()) {
        fail(ResultCodeInvalidFormat,
             "Failed to find definition for type '" + std::string(local) + "'" + lineSuffix(line));
    }
    return entry->second;
}

// The type a restriction or an extension derives from.
const MetaDescriptor& resolveBase(XsdSchema::Impl& schema, const XMLElement& element)
{
    const char* base = element.Attribute("base");
    if (!base) {
        fail(ResultCodeOperationNotSupported,
             "xsd:" + std::string(localName(element)) + " has no base" + lineSuffix(element.GetLineNum()));
    }
    return resolveTypeReference(schema, base, element.GetLineNum());
}

// Builds one xsd:element. It resolves the type from the type attribute or from the first inline
// simpleType or complexType child, names the result after the name attribute, and copies the type
// tree into it. The element's own occurrence and default are applied last. A ref attribute is
// refused.
MetaDescriptor readElement(XsdSchema::Impl& schema, const XMLElement& element)
{
    const int line = element.GetLineNum();
    if (element.FindAttribute("ref")) {
        fail(ResultCodeOperationNotSupported, "xsd:ref is not supported" + lineSuffix(line));
    }

    // Holds an inline type so that type can point at it; it has to live until the merge below.
    MetaDescriptor anonymousType{std::string_view()};
    const MetaDescriptor* type = nullptr;
    if (const XMLAttribute* typeAttribute = element.FindAttribute("type")) {
        type = &resolveTypeReference(schema, typeAttribute->Value(), typeAttribute->GetLineNum());
    } else {
        // The loop stops as soon as a type is set, so only the first defining child counts; other
        // children are skipped.
        for (const XMLElement* child = element.FirstChildElement(); child && !type;
             child = child->NextSiblingElement()) {
            const std::string_view name = localName(*child);
            if (name == "simpleType") {
                anonymousType = readSimpleType(schema, *child);
                type = &anonymousType;
            } else if (name == "complexType") {
                anonymousType = readComplexType(schema, *child);
                type = &anonymousType;
            } else if (name == "groupType") {
                anonymousType = MetaDescriptor(attributeText(*child, "name"));
                readGroup(schema, *child, anonymousType);
                type = &anonymousType;
            }
        }
        // An inline definition that isEmpty rejects counts as no type at all.
        if (!type || type->isEmpty()) {
            fail(ResultCodeInvalidFormat, "Failed to detect XSD element node type" + lineSuffix(line));
        }
    }

    const char* name = element.Attribute("name");
    if (!name) {
        fail(ResultCodeOperationNotSupported, "xsd:element has no name" + lineSuffix(line));
    }
    MetaDescriptor result(name);
    // Charged before merging, so an oversized copy fails before it is made.
    chargeCopy(schema, *type, line);
    result.mergeFrom(*type);
    // Placed after the merge so the element's minOccurs and maxOccurs replace those copied from
    // the type.
    readOccurrence(element, result);
    if (const XMLAttribute* defaultValue = element.FindAttribute("default")) {
        // The default is parsed against the resolved type.
        result.setDefaultValue(parseSimpleValue(defaultValue->Value(), *type, defaultValue->GetLineNum()));
    }
    return result;
}

// Starts target as a copy of the base type, then lets readRestrictionFacets apply the facets, with
// the base passed alongside.
void readRestriction(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& target)
{
    const MetaDescriptor& base = resolveBase(schema, element);
    chargeCopy(schema, base, element.GetLineNum());
    target.mergeFrom(base);
    readRestrictionFacets(element, target, base);
}

// A list of a fundamental item type: target gets one multiple "sequence" child holding the
// item, and a copy of it is entered among the named types.
void readList(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& target)
{
    const auto [prefix, local] = splitQualifiedName(attributeText(element, "itemType"));
    // The item type must carry the prefix xs; an itemType without a prefix fails here too.
    if (prefix != "xs") {
        fail(ResultCodeOperationNotSupported,
             "Only xsd fundamental types allowed for 'itemType' in xs:list definition.");
    }
    // The name comes from the enclosing simpleType, so a list inside an anonymous simpleType gets
    // an empty name.
    const XMLElement* simpleType = element.Parent() ? element.Parent()->ToElement() : nullptr;
    const std::string_view name = simpleType ? attributeText(*simpleType, "name") : std::string_view();
    // Resets target, dropping anything read into it earlier.
    target = MetaDescriptor(name);

    MetaDescriptor item(findFundamentalType(local, -1));
    item.setConstraint(LengthConstraint(1, 1));
    MetaDescriptor sequence("sequence");
    sequence.setMultiple(true);
    sequence.addSubDescriptor(std::move(item));
    target.addSubDescriptor(std::move(sequence));

    // emplace leaves an existing type of the same name in place.
    schema.types.emplace(std::string(name), target);
    readOccurrence(element, target);
}

// A name listed among the predefined simple types short-circuits to a copy of that definition and
// ignores the children. Otherwise each restriction or list child applies to the same result in
// order. A union fails, and other children, such as annotation, are skipped.
MetaDescriptor readSimpleType(XsdSchema::Impl& schema, const XMLElement& element)
{
    MetaDescriptor result(attributeText(element, "name"));
    if (const MetaDescriptor* predefined = findPredefinedSimpleType(result.getName())) {
        result.mergeFrom(*predefined);
        return result;
    }
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = localName(*child);
        if (name == "restriction") {
            readRestriction(schema, *child, result);
        } else if (name == "list") {
            readList(schema, *child, result);
        } else if (name == "union") {
            fail(ResultCodeOperationNotSupported, "xsd:union is not supported" + lineSuffix(child->GetLineNum()));
        }
    }
    return result;
}

// Copies the base first, then appends the extension's own particles after the base's children; a
// group here fails, though readComplexType accepts one.
void readExtension(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& target)
{
    const MetaDescriptor& base = resolveBase(schema, element);
    chargeCopy(schema, base, element.GetLineNum());
    target.mergeFrom(base);
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = localName(*child);
        if (name == "sequence") {
            readSequence(schema, *child, target);
        } else if (name == "choice") {
            readChoice(schema, *child, target);
        } else if (name == "all") {
            readAll(schema, *child, target);
        } else if (name == "group") {
            fail(ResultCodeNotImplemented, "XSD group element is not supported" + lineSuffix(child->GetLineNum()));
        }
    }
}

// Only extension is read and restriction fails; any other child is skipped.
void readComplexContent(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& target)
{
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = localName(*child);
        if (name == "extension") {
            readExtension(schema, *child, target);
        } else if (name == "restriction") {
            fail(ResultCodeNotImplemented, "xs:restriction element in the xs:complexContent is not implemented.");
        }
    }
}

// Particles read in document order all append to the same result. complexContent ends the loop, so
// children after it are not read; simpleContent and any unlisted child fail.
MetaDescriptor readComplexType(XsdSchema::Impl& schema, const XMLElement& element)
{
    MetaDescriptor result(attributeText(element, "name"));
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = localName(*child);
        if (name == "sequence") {
            readSequence(schema, *child, result);
        } else if (name == "choice") {
            readChoice(schema, *child, result);
        } else if (name == "all") {
            readAll(schema, *child, result);
        } else if (name == "group") {
            readGroup(schema, *child, result);
        } else if (name == "annotation") {
            continue;
        } else if (name == "complexContent") {
            readComplexContent(schema, *child, result);
            break;
        } else if (name == "simpleContent") {
            fail(ResultCodeOperationNotSupported, "xsd:simpleContent element is not supported" +
                                                      lineSuffix(child->GetLineNum()) +
                                                      " Use 'xsd:simpleType' instead.");
        } else {
            fail(ResultCodeInvalidFormat, "Unsupported 'complexType' sub element" + lineSuffix(child->GetLineNum()));
        }
    }
    return result;
}

// Nested sequences flatten into parent, so their elements become direct siblings. An xsd:any
// becomes a child named "__any__" that carries only its occurrence.
void readSequence(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent)
{
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = localName(*child);
        if (name == "element") {
            parent.addSubDescriptor(readElement(schema, *child));
        } else if (name == "sequence") {
            readSequence(schema, *child, parent);
        } else if (name == "choice") {
            readChoice(schema, *child, parent);
        } else if (name == "group") {
            readGroup(schema, *child, parent);
        } else if (name == "any") {
            MetaDescriptor wildcard("__any__");
            readOccurrence(*child, wildcard);
            parent.addSubDescriptor(std::move(wildcard));
        } else {
            fail(ResultCodeInvalidFormat, "Unsupported 'sequence' sub element" + lineSuffix(child->GetLineNum()));
        }
    }
}

// Every member gets the choice's group number (the parent's child count before the choice)
// and its occurrence; the merge also leaves members without category, default or constraint.
void readChoice(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent)
{
    MetaDescriptor choice("choice");
    // A parent that already has two children gives group 2 to every member of this choice; a later
    // choice gets a larger number because these members were added in between.
    choice.setChoiceGroup(parent.getSubDescriptorCount());
    readOccurrence(element, choice);
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (localName(*child) != "element") {
            fail(ResultCodeInvalidFormat, "Unsupported 'choice' sub element" + lineSuffix(child->GetLineNum()));
        }
        MetaDescriptor member = readElement(schema, *child);
        // Merged after readElement, so the choice's occurrence replaces each member's own
        // minOccurs and maxOccurs; the member's name and children stay.
        member.mergeFrom(choice);
        parent.addSubDescriptor(std::move(member));
    }
}

// Like a sequence of elements only: members keep their own occurrence and no grouping is recorded.
void readAll(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent)
{
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (localName(*child) != "element") {
            fail(ResultCodeInvalidFormat, "Unsupported 'all' sub element" + lineSuffix(element.GetLineNum()));
        }
        parent.addSubDescriptor(readElement(schema, *child));
    }
}

// The group's particles land directly in parent; the group itself gets no descriptor.
void readGroup(XsdSchema::Impl& schema, const XMLElement& element, MetaDescriptor& parent)
{
    for (const XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = localName(*child);
        if (name == "sequence") {
            readSequence(schema, *child, parent);
        } else if (name == "choice") {
            readChoice(schema, *child, parent);
        } else if (name == "all") {
            readAll(schema, *child, parent);
        } else {
            fail(ResultCodeInvalidFormat, "Unsupported 'group' sub element" + lineSuffix(child->GetLineNum()));
        }
    }
}

// targetNamespace and an unprefixed xmlns both set the target namespace and have to agree when
// both appear. A prefixed xmlns:p has to bind the XML Schema namespace, and p becomes the
// xsdPrefix that resolveTypeReference uses.
void readRootAttributes(XsdSchema::Impl& schema, const XMLElement& root)
{
    for (const XMLAttribute* attribute = root.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const std::string_view name = attribute->Name();
        const std::string_view value = attribute->Value();
        const int line = attribute->GetLineNum();
        if (name == "targetNamespace" || name == "xmlns") {
            if (!schema.targetNamespace.empty() && schema.targetNamespace != value) {
                fail(ResultCodeInvalidFormat, "Conflicting schema target namespace definitions: '" +
                                                  schema.targetNamespace + "' vs '" + std::string(value) + "'" +
                                                  lineSuffix(line));
            }
            schema.targetNamespace = value;
        } else if (name.size() > 4 && name.find("xmlns") == 0) {
            const size_t colon = name.find(':');
            if (colon == std::string_view::npos) {
                fail(ResultCodeInvalidFormat, "Invalid schema attribute (line" + std::to_string(line) + ").");
            }
            if (value != kXmlSchemaNamespace) {
                fail(ResultCodeInvalidFormat,
                     "Schema is not allowed to reference external namespaces except for the W3C XML Schema.");
            }
            schema.xsdPrefix = name.substr(colon + 1);
        }
    }
}

// Handles top-level children in order, so a type is visible only to the elements and types after
// it. emplace keeps the first of two elements with one name, and unnamed top-level types are
// dropped.
void readSchemaRoot(XsdSchema::Impl& schema, const XMLElement& root)
{
    readRootAttributes(schema, root);
    for (const XMLElement* child = root.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string_view name = localName(*child);
        if (name == "element") {
            MetaDescriptor element = readElement(schema, *child);
            // The name is copied before the move empties the descriptor.
            std::string elementName = element.getName();
            schema.elements.emplace(std::move(elementName), std::move(element));
        } else if (name == "simpleType" || name == "complexType" || name == "group") {
            MetaDescriptor type{std::string_view()};
            if (name == "simpleType") {
                type = readSimpleType(schema, *child);
            } else if (name == "complexType") {
                type = readComplexType(schema, *child);
            } else {
                type = MetaDescriptor(attributeText(*child, "name"));
                readGroup(schema, *child, type);
            }
            std::string typeName = type.getName();
            if (!typeName.empty()) {
                schema.types.emplace(std::move(typeName), std::move(type));
            }
        } else if (name != "annotation") {
            fail(ResultCodeInvalidFormat, "Unsupported 'schema' sub element" + lineSuffix(child->GetLineNum()));
        }
    }
}

} // namespace

// Parses exactly length bytes and takes the first child element as the schema root, without
// checking its name. Parse errors report tinyxml2's error name but no line.
void readSchemaText(XsdSchema::Impl& schema, const char* text, size_t length)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        fail(ResultCodeInvalidFormat,
             std::string("Error parsing xsd. XML parsing error: ") + document.ErrorName() + ".");
    }
    const XMLElement* root = document.FirstChildElement();
    // A text with no element at all fails with tinyxml2's empty-document error name.
    if (!root) {
        fail(ResultCodeInvalidFormat, std::string("Error parsing xsd. XML parsing error: ") +
                                          tinyxml2::XMLDocument::ErrorIDToName(tinyxml2::XML_ERROR_EMPTY_DOCUMENT) +
                                          ".");
    }
    readSchemaRoot(schema, *root);
}

} // namespace QuorImageSdk::Metadata::Reflect
