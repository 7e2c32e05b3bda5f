/*
 * Maps a property type category code to its display name, throwing a Result with
 * ResultCodeInvalidValue for any code outside the range from Int to UUID.
 */
#include "QuorImageSdk/Metadata/detail/PropertyTypeCategoryName.h"

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Types/Result.h"

#include <string>

namespace QuorImageSdk::Metadata {

const char* propertyTypeCategoryName(int category)
{
    // The table is read at category - 1, so its entries must follow the category codes in order,
    // starting with Int.
    static const char* const names[] = {"Int",  "Float",     "Rational",   "Bool",        "String",
                                        "Blob", "BlobArray", "FloatArray", "UInt16Array", "UUID"};
    if (category < PropertyTypeCategoryInt || category > PropertyTypeCategoryUUID) {
        const std::string message = "Unexpected type category: " + std::to_string(category) + ".";
        throw Result(ResultCodeInvalidValue, message.c_str());
    }
    return names[category - 1];
}

} // namespace QuorImageSdk::Metadata
