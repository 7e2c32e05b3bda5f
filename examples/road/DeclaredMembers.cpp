/*
 * Copies a metadata element tree, keeping only the properties and sub elements that a schema
 * descriptor declares by name. copyDeclared walks the source's properties first, then its sub
 * elements, asking declaredMember for each name. A property is kept only when its member is not of
 * the element category, and a sub element only when it is. A kept sub element is added to the
 * target under its tag and filled by recursing with its member's descriptor.
 */
#include "DeclaredMembers.h"

#include "QuorImageSdk/Metadata/MetaElement.h"

#include <cstring>

namespace Road {

namespace {

using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Metadata::IPropertyValue;
using QuorImageSdk::Metadata::Reflect::IMetaDescriptor;

// The schemas' wildcard is a sub descriptor of this name; a member written so is no declared one.
constexpr const char* kWildcard = "__any__";

void copyDeclared(const IMetaElement& source, const IMetaDescriptor& descriptor, IMetaElement& target)
{
    for (size_t i = 0; i < source.getPropertyCount(); ++i) {
        const char* name = nullptr;
        QuorImageSdk::SharedPtr<IPropertyValue> value;
        source.getPropertyAt(i, name, value);
        const IMetaDescriptor* member = declaredMember(descriptor, name);
        // A name whose declared category does not match the form it appears in is dropped.
        if (member && member->getTypeCategory() != QuorImageSdk::Metadata::PropertyTypeCategoryElement) {
            target.setProperty(name, value);
        }
    }
    for (size_t i = 0; i < source.getSubElementCount(); ++i) {
        const IMetaElement& sub = *source.getSubElement(i);
        const IMetaDescriptor* member = declaredMember(descriptor, sub.getTag());
        if (member && member->getTypeCategory() == QuorImageSdk::Metadata::PropertyTypeCategoryElement) {
            copyDeclared(sub, *member, *target.addSubElement(sub.getTag()));
        }
    }
}

} // namespace

const IMetaDescriptor* declaredMember(const IMetaDescriptor& descriptor, const char* name)
{
    const IMetaDescriptor* member = descriptor.findSubDescriptor(name);
    // A member found only through the wildcard comes back under kWildcard's name, so the name
    // comparison turns it into null.
    return member && std::strcmp(member->getName(), kWildcard) != 0 ? member : nullptr;
}

QuorImageSdk::SharedPtr<IMetaElement> declaredMembers(const IMetaElement& element, const IMetaDescriptor& schema)
{
    QuorImageSdk::SharedPtr<IMetaElement> copy = QuorImageSdk::Metadata::createMetaElement(element.getTag());
    copyDeclared(element, schema, *copy);
    return copy;
}

} // namespace Road
