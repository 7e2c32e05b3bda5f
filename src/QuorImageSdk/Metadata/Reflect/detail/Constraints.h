/*
 * Declares the three constraint kinds a simple-type descriptor can carry: a numeric range, an
 * enumeration of values, and a length range. Each implements both the owning IConstraintImpl and
 * its public read interface. accept passes the object to a visitor as that interface, and
 * GetConstraintVisitor uses this to recover one kind from a type-erased constraint.
 */
#pragma once

#include "QuorImageSdk/Metadata/Reflect/IConstraints.h"

#include <cstddef>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {

// The owning side of a constraint: descriptors hold it through a shared pointer and pass it
// to visitors through accept().
class IConstraintImpl {
public:
    // A virtual destructor lets a constraint be destroyed through an IConstraintImpl pointer.
    virtual ~IConstraintImpl() = default;
    // Each implementation calls visitor.visit(*this) with its own type, so overload resolution
    // selects the visitor's overload for that kind.
    virtual void accept(ISimpleTypeConstraintVisitor& visitor) const = 0;
};

class NumericRangeConstraint final : public IConstraintImpl, public INumericRangeConstraint {
public:
    NumericRangeConstraint(SharedPtr<IPropertyValue> min, SharedPtr<IPropertyValue> max) noexcept;

    void accept(ISimpleTypeConstraintVisitor& visitor) const override { visitor.visit(*this); }
    SharedPtr<IPropertyValue> getMin() const override { return m_min; }
    SharedPtr<IPropertyValue> getMax() const override { return m_max; }

private:
    SharedPtr<IPropertyValue> m_min;
    SharedPtr<IPropertyValue> m_max;
};

class EnumConstraint final : public IConstraintImpl, public IEnumConstraint {
public:
    explicit EnumConstraint(std::vector<SharedPtr<IPropertyValue>> values) noexcept;

    void accept(ISimpleTypeConstraintVisitor& visitor) const override { visitor.visit(*this); }
    size_t getValueCount() const override { return m_values.size(); }
    SharedPtr<IPropertyValue> getValue(size_t index) const override;

private:
    std::vector<SharedPtr<IPropertyValue>> m_values;
};

class LengthConstraint final : public IConstraintImpl, public ILengthConstraint {
public:
    LengthConstraint(size_t minLength, size_t maxLength) noexcept;

    void accept(ISimpleTypeConstraintVisitor& visitor) const override { visitor.visit(*this); }
    size_t getMinLength() const override { return m_minLength; }
    size_t getMaxLength() const override { return m_maxLength; }

private:
    size_t m_minLength;
    size_t m_maxLength;
};

// Picks the constraint of one kind out of a visit: found points to it, or stays null.
template <typename IConstraint>
class GetConstraintVisitor final : public NullConstraintVisitor {
public:
    using NullConstraintVisitor::visit;
    // This overrides only the overload for IConstraint. The using-declaration keeps
    // NullConstraintVisitor's other overloads visible, so visits of other kinds still resolve to
    // them.
    void visit(const IConstraint& constraint) override { found = &constraint; }

    // The pointer refers into the visited constraint, so it is valid only while that constraint
    // lives.
    const IConstraint* found = nullptr;
};

} // namespace QuorImageSdk::Metadata::Reflect
