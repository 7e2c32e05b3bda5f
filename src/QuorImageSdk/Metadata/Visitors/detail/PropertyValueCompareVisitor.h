#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"

#include <cstdint>

namespace QuorImageSdk::Metadata::Visitors {

// Three-way comparison of a first operand with the visited value. The visited value's type
// picks the comparison type (64-bit signed or unsigned for the integers, bool, Rational,
// float within 2e-6, text, Blob, arrays, UUID); the first operand is converted to it by the
// property cast rules. When it does not convert, isComparable() is false and the result is 1
// for the visited integers up to 32 bits and 0 for every other type.
class PropertyValueCompareVisitor final : public IPropertyValueVisitor {
public:
    explicit PropertyValueCompareVisitor(const IPropertyValue& other) noexcept;

    // Negative, zero or positive: the first operand compared with the visited value.
    int32_t getResult() const noexcept { return m_result; }
    bool isComparable() const noexcept { return m_comparable; }

    void visit(bool value) override;
    void visit(int8_t value) override;
    void visit(uint8_t value) override;
    void visit(int16_t value) override;
    void visit(uint16_t value) override;
    void visit(int32_t value) override;
    void visit(uint32_t value) override;
    void visit(int64_t value) override;
    void visit(uint64_t value) override;
    void visit(const Types::Rational& value) override;
    void visit(float value) override;
    void visit(const char* chars, size_t length) override;
    void visit(const Types::Blob& value) override;
    void visit(const Types::BlobArray& value) override;
    void visit(const Types::FloatArray& value) override;
    void visit(const Types::UInt16Array& value) override;
    void visit(const Types::UUID& value) override;

private:
    template <typename Comparison, typename Compare>
    void compareAs(int32_t notComparableResult, Compare compare);

    const IPropertyValue* m_other;
    int32_t m_result = 0;
    bool m_comparable = false;
};

} // namespace QuorImageSdk::Metadata::Visitors
