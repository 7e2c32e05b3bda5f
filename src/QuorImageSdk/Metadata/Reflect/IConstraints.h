#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>

namespace QuorImageSdk::Metadata::Reflect {

// The value constraints a meta descriptor may carry. They are immutable, owned by the
// descriptors that share them, and reached only through ISimpleTypeConstraintVisitor.

// An inclusive range; both bounds hold values of the property's own category.
class INumericRangeConstraint {
public:
    virtual SharedPtr<IPropertyValue> getMin() const = 0;
    virtual SharedPtr<IPropertyValue> getMax() const = 0;

protected:
    ~INumericRangeConstraint() = default;
};

// The allowed values, in declaration order; duplicates stay.
class IEnumConstraint {
public:
    virtual size_t getValueCount() const = 0;
    // The value at index; an empty handle when index is not below getValueCount().
    virtual SharedPtr<IPropertyValue> getValue(size_t index) const = 0;

protected:
    ~IEnumConstraint() = default;
};

// An inclusive length range; an unbounded maximum is the largest size_t.
class ILengthConstraint {
public:
    virtual size_t getMinLength() const = 0;
    virtual size_t getMaxLength() const = 0;

protected:
    ~ILengthConstraint() = default;
};

class ISimpleTypeConstraintVisitor {
public:
    virtual void visit(const INumericRangeConstraint& constraint) = 0;
    virtual void visit(const IEnumConstraint& constraint) = 0;
    virtual void visit(const ILengthConstraint& constraint) = 0;

protected:
    ~ISimpleTypeConstraintVisitor() = default;
};

// Ignores every kind; derive from it to handle only the kinds of interest.
class NullConstraintVisitor : public ISimpleTypeConstraintVisitor {
public:
    void visit(const INumericRangeConstraint&) override {}
    void visit(const IEnumConstraint&) override {}
    void visit(const ILengthConstraint&) override {}

protected:
    ~NullConstraintVisitor() = default;
};

} // namespace QuorImageSdk::Metadata::Reflect
