#pragma once

#include "QuorImageSdk/Metadata/IPropertyValueVisitor.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"

#include <cstdint>

namespace QuorImageSdk::Metadata {

// The type category of a property value or of a descriptor's item. The codes are shared with
// the meta descriptors, the schema reader and the metadata XML reader and must not change.
enum PropertyTypeCategory : int32_t {
    PropertyTypeCategoryElement = 0, // an element with sub elements; no value reports it
    PropertyTypeCategoryInt = 1,     // every integer width and signedness
    PropertyTypeCategoryFloat = 2,
    PropertyTypeCategoryRational = 3,
    PropertyTypeCategoryBool = 4,
    PropertyTypeCategoryString = 5,
    PropertyTypeCategoryBlob = 6,
    PropertyTypeCategoryBlobArray = 7,
    PropertyTypeCategoryFloatArray = 8,
    PropertyTypeCategoryUInt16Array = 9,
    PropertyTypeCategoryUUID = 10,
};

// A typed, immutable metadata value, shared through SharedPtr<IPropertyValue>. Its value is
// read only through accept(), which calls the visit of the stored type.
class IPropertyValue : public IInterfaceObject {
public:
    // Slot 2: a PropertyTypeCategory code (1 to 10).
    virtual int getTypeCategory() const = 0;
    // Slot 3: "Int", "Float", "Rational", "Bool", "String", "Blob", "BlobArray", "FloatArray",
    // "UInt16Array" or "UUID"; static text.
    virtual const char* getTypeName() const = 0;
    // Slot 4: calls visitor.visit with the stored value.
    virtual void accept(IPropertyValueVisitor& visitor) const = 0;

protected:
    ~IPropertyValue() = default;
};

} // namespace QuorImageSdk::Metadata
