/*
 * Checks the held value against a numeric range, an enum list or a length constraint, and leaves
 * m_result as it was when the value passes. The numeric and enum checks run
 * PropertyValueCompareVisitor over each bound or listed value, with the checked value as the first
 * operand. The length check asks PropertyGetLengthVisitor. A value that cannot be compared or
 * measured gives ResultCodeInvalidFormat. A comparable value outside the constraint gives
 * ResultCodeInvalidValue, with the bounds or the value written into the message as text.
 */
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyCheckConstraintVisitor.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyGetLengthVisitor.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueCompareVisitor.h"

#include <string>

namespace QuorImageSdk::Metadata::Visitors {

namespace {

// The checked value compared with bound: the sign of value minus bound, and whether the value
// converts to the bound's type at all.
struct Comparison {
    int32_t sign;
    bool comparable;
};

// The bound is the visited value, so its type picks the comparison type and the checked value is
// cast to it; a negative sign means the value lies below the bound.
Comparison compareWith(const IPropertyValue& value, const IPropertyValue& bound)
{
    PropertyValueCompareVisitor visitor(value);
    bound.accept(visitor);
    return {visitor.getResult(), visitor.isComparable()};
}

// Copies the SdkString by pointer and size rather than up to a terminator, so the message keeps
// every byte of the text.
std::string textOf(const IPropertyValue& value)
{
    const Types::SdkString text = propertyValueToString(value, false);
    return std::string(text.c_str(), text.size());
}

// Number of bytes of the value's text quoted in the enum failure message; substr counts bytes, not
// characters.
constexpr size_t kQuotedValueLength = 64;

} // namespace

void PropertyCheckConstraintVisitor::visit(const Reflect::INumericRangeConstraint& constraint)
{
    const SharedPtr<IPropertyValue> min = constraint.getMin();
    const SharedPtr<IPropertyValue> max = constraint.getMax();
    const Comparison toMin = compareWith(*m_value, *min);
    const Comparison toMax = compareWith(*m_value, *max);
    // Either bound failing to take the value's type makes this a format error before any range
    // test. Bounds are inclusive: for [0, 10], 0 and 10 pass, while 11 gives toMax.sign > 0 and
    // the range message.
    if (!toMin.comparable || !toMax.comparable) {
        m_result = Result(ResultCodeInvalidFormat, "Value does not match numeric constraint type.");
    } else if (toMin.sign < 0 || toMax.sign > 0) {
        const std::string message = "Value must be in [" + textOf(*min) + ", " + textOf(*max) + "] range.";
        m_result = Result(ResultCodeInvalidValue, message.c_str());
    }
}

void PropertyCheckConstraintVisitor::visit(const Reflect::IEnumConstraint& constraint)
{
    // Only the last entry's comparability decides between a format and a value error. An empty
    // list leaves this false, so it also reports a format error.
    bool lastComparable = false;
    for (size_t i = 0; i < constraint.getValueCount(); ++i) {
        const Comparison comparison = compareWith(*m_value, *constraint.getValue(i));
        // Both conditions are needed, because a failed cast reports sign 0 for every type except
        // the narrow integers.
        if (comparison.comparable && comparison.sign == 0) {
            return;
        }
        lastComparable = comparison.comparable;
    }
    if (!lastComparable) {
        m_result = Result(ResultCodeInvalidFormat, "Value does not match enum constraint type.");
        return;
    }
    const std::string text = textOf(*m_value).substr(0, kQuotedValueLength);
    const std::string message = "Value '" + text + "' is not among enum constraint allowed values.";
    m_result = Result(ResultCodeInvalidValue, message.c_str());
}

void PropertyCheckConstraintVisitor::visit(const Reflect::ILengthConstraint& constraint)
{
    bool found = false;
    size_t length = 0;
    PropertyGetLengthVisitor lengthVisitor(found, length);
    m_value->accept(lengthVisitor);
    // found stays false for types without a length, such as the numbers.
    if (!found) {
        m_result = Result(ResultCodeInvalidFormat, "Value type is not compatible to the length constraint.");
    } else if (length < constraint.getMinLength() || length > constraint.getMaxLength()) {
        const std::string message = "Value length must be in [" + std::to_string(constraint.getMinLength()) + ", " +
                                    std::to_string(constraint.getMaxLength()) + "] range, while actual length is '" +
                                    std::to_string(length) + "'.";
        m_result = Result(ResultCodeInvalidValue, message.c_str());
    }
}

} // namespace QuorImageSdk::Metadata::Visitors
