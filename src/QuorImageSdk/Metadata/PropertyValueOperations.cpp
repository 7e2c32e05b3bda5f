/*
 * Implements comparison, the comparison operators and text conversion of property values by
 * running a visitor over one value and reading back its result.
 */
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueCompareVisitor.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueToStringVisitor.h"

namespace QuorImageSdk::Metadata {

int comparePropertyValues(const IPropertyValue& a, const IPropertyValue& b)
{
    // The visitor holds a and is then run over b, which is why b's stored type decides the
    // comparison.
    Visitors::PropertyValueCompareVisitor visitor(a);
    b.accept(visitor);
    return visitor.getResult();
}

// Each operator below reduces the three-way result to a sign test.
bool operator==(const IPropertyValue& a, const IPropertyValue& b)
{
    return comparePropertyValues(a, b) == 0;
}

bool operator!=(const IPropertyValue& a, const IPropertyValue& b)
{
    return comparePropertyValues(a, b) != 0;
}

bool operator<(const IPropertyValue& a, const IPropertyValue& b)
{
    return comparePropertyValues(a, b) < 0;
}

bool operator<=(const IPropertyValue& a, const IPropertyValue& b)
{
    return comparePropertyValues(a, b) <= 0;
}

Types::SdkString propertyValueToString(const IPropertyValue& value, bool abbreviate)
{
    Visitors::PropertyValueToStringVisitor visitor(abbreviate);
    value.accept(visitor);
    return Types::SdkString(visitor.getText());
}

} // namespace QuorImageSdk::Metadata
