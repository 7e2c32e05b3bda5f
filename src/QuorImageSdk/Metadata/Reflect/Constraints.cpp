/*
 * Constructs the numeric range, enumeration and length constraints of schema descriptors, each
 * storing the bounds or allowed values it is given without checking them.
 */
#include "QuorImageSdk/Metadata/Reflect/detail/Constraints.h"

#include <utility>

namespace QuorImageSdk::Metadata::Reflect {

NumericRangeConstraint::NumericRangeConstraint(SharedPtr<IPropertyValue> min, SharedPtr<IPropertyValue> max) noexcept
    : m_min(std::move(min))
    , m_max(std::move(max))
{
}

EnumConstraint::EnumConstraint(std::vector<SharedPtr<IPropertyValue>> values) noexcept
    : m_values(std::move(values))
{
}

SharedPtr<IPropertyValue> EnumConstraint::getValue(size_t index) const
{
    // An index at or past the end returns an empty pointer instead of failing; for example, index
    // 3 of three values.
    if (index >= m_values.size()) {
        return {};
    }
    return m_values[index];
}

LengthConstraint::LengthConstraint(size_t minLength, size_t maxLength) noexcept
    : m_minLength(minLength)
    , m_maxLength(maxLength)
{
}

} // namespace QuorImageSdk::Metadata::Reflect
