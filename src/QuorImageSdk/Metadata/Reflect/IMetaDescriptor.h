#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/IConstraints.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>

namespace QuorImageSdk::Metadata::Reflect {

// One node of a schema: what a metadata element of a given tag may hold. A caller never owns
// a descriptor it receives; the pointer stays valid as long as the tree it came from.
// A descriptor with sub descriptors describes an element; one without sub descriptors and
// with a non-zero category describes a property.
class IMetaDescriptor {
public:
    // The element tag or property name.
    virtual const char* getName() const = 0;
    virtual bool isEnabled() const = 0;
    virtual bool isOptional() const = 0;
    virtual bool isMultiple() const = 0;
    // True, with group set, when the descriptor belongs to a choice.
    virtual bool getChoiceGroup(size_t& group) const = 0;
    virtual size_t getSubDescriptorCount() const = 0;
    // The sub descriptor at index; null when index is not below getSubDescriptorCount().
    virtual const IMetaDescriptor* getSubDescriptor(size_t index) const = 0;
    // The first sub descriptor added under that name; null when there is none or name is null.
    virtual const IMetaDescriptor* findSubDescriptor(const char* name) const = 0;
    // A PropertyTypeCategory; 0 for an element without a value.
    virtual int getTypeCategory() const = 0;
    // Empty when there is no default.
    virtual SharedPtr<IPropertyValue> getDefaultValue() const = 0;
    // Passes the constraint, if any, to the visitor.
    virtual void acceptConstraintVisitor(ISimpleTypeConstraintVisitor& visitor) const = 0;

protected:
    ~IMetaDescriptor() = default;
};

} // namespace QuorImageSdk::Metadata::Reflect
