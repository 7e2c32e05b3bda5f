#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QuorImageSdk::Metadata::Visitors {

// Three-way comparison of a first operand with the visited value. The visited value's type
// picks the comparison type (64-bit signed or unsigned for the integers, bool, Rational,
// float within 2e-6, text, Blob, arrays, UUID); the first operand is converted to it by the
// property cast rules. When it does not convert, isComparable() is false and the result is 1
// for the visited integers up to 32 bits and 0 for every other type.
class PropertyValueComparison {
public:
    explicit PropertyValueComparison(const IPropertyValue& other) noexcept;

    // Negative, zero or positive: the first operand compared with the visited value.
    int32_t getResult() const noexcept { return m_result; }
    bool isComparable() const noexcept { return m_comparable; }

    void operator()(bool value);
    template <std::integral Integer>
    void operator()(Integer value)
    {
        using Wide = std::conditional_t<std::is_signed_v<Integer>, int64_t, uint64_t>;
        compareInteger(static_cast<Wide>(value), sizeof(Integer) < sizeof(Wide));
    }
    void operator()(const Types::Rational& value);
    void operator()(float value);
    void operator()(const char* chars, size_t length);
    void operator()(const Types::Blob& value);
    void operator()(const Types::BlobArray& value);
    void operator()(const Types::FloatArray& value);
    void operator()(const Types::UInt16Array& value);
    void operator()(const Types::UUID& value);

private:
    // A visited integer widened to 64 bits; narrow tells that it had 32 bits or fewer.
    void compareInteger(int64_t value, bool narrow);
    void compareInteger(uint64_t value, bool narrow);

    template <typename Comparison, typename Compare>
    void compareAs(int32_t notComparableResult, Compare compare);

    const IPropertyValue* m_other;
    int32_t m_result = 0;
    bool m_comparable = false;
};

using PropertyValueCompareVisitor = PropertyValueVisitorAdapter<PropertyValueComparison>;

} // namespace QuorImageSdk::Metadata::Visitors
