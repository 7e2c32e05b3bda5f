#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/IConstraints.h"
#include "QuorImageSdk/Types/Result.h"

namespace QuorImageSdk::Metadata::Visitors {

// Checks one value against whichever constraint a descriptor passes to it. Use: construct with
// the value, hand it to the descriptor's acceptConstraintVisitor, read getResult(); without a
// constraint the result stays a success. Failures: ResultCodeInvalidFormat when the value cannot be compared
// with the constraint at all, ResultCodeInvalidValue when it can but lies outside.
class PropertyCheckConstraintVisitor final : public Reflect::ISimpleTypeConstraintVisitor {
public:
    explicit PropertyCheckConstraintVisitor(const IPropertyValue& value) noexcept
        : m_value(&value)
    {
    }

    void visit(const Reflect::INumericRangeConstraint& constraint) override;
    void visit(const Reflect::IEnumConstraint& constraint) override;
    void visit(const Reflect::ILengthConstraint& constraint) override;

    Result getResult() const { return m_result; }

private:
    const IPropertyValue* m_value;
    Result m_result;
};

} // namespace QuorImageSdk::Metadata::Visitors
