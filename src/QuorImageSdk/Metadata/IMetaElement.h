#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyCast.h"
#include "QuorImageSdk/Metadata/PropertyTypeNames.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace QuorImageSdk::Metadata {

// A node of a metadata tree: a tag, an ordered list of named property values and an ordered
// list of sub elements. Names and tags are compared whole, exactly and case-sensitively; a
// name occurs at most once, a tag any number of times (the nth sub element with a tag counts).
// Property values are shared, never copied. Sub elements are handed out as borrowed pointers,
// valid while their parent holds them. An element has no lock: readers may share a tree, a
// writer needs it alone. Tags and names are never null: a lookup by a null text finds nothing,
// and creating an element or property with one throws std::logic_error. An operation that needs
// memory it cannot have (clone, setProperty, addSubElement and the typed accessors) throws the
// out-of-memory Result (Result::outOfMemory()) with the element unchanged. The order of the virtual operations
// is fixed (slots 0 to 18).
class IMetaElement : public IInterfaceObject {
public:
    // Slot 2: a deep copy with newTag, or with this tag when newTag is null; the copy shares
    // every property value, its sub elements are clones (keeping their tags) of these.
    virtual SharedPtr<IMetaElement> clone(const char* newTag) const = 0;
    // Slot 3: the tag; valid for the element's lifetime.
    virtual const char* getTag() const = 0;
    // Slot 4.
    virtual size_t getPropertyCount() const = 0;
    // Slot 5: the name and value at index; false, with both outputs untouched, when index is not
    // below the count. The name stays valid until the property list changes.
    virtual bool getPropertyAt(size_t index, const char*& name, SharedPtr<IPropertyValue>& value) const = 0;
    // Slot 6: the value stored under name; empty when there is none.
    virtual SharedPtr<IPropertyValue> getProperty(const char* name) const = 0;
    // Slot 7: replaces the value stored under name in place, or appends a new property. An
    // empty value changes nothing: every stored property has a value.
    virtual void setProperty(const char* name, const SharedPtr<IPropertyValue>& value) = 0;
    // Slot 8: false when there is no property of that name; later properties keep their order.
    virtual bool removeProperty(const char* name) = 0;
    // Slot 9.
    virtual size_t getSubElementCount() const = 0;
    // Slots 10 and 11: the sub element at index; null when index is not below the count.
    virtual const IMetaElement* getSubElement(size_t index) const = 0;
    virtual IMetaElement* getSubElement(size_t index) = 0;
    // Slot 12: the number of sub elements tagged tag.
    virtual size_t getSubElementCount(const char* tag) const = 0;
    // Slots 13 and 14: the nth (0-based) sub element tagged tag, in list order; null when there
    // are not more than nth of them.
    virtual const IMetaElement* getSubElement(const char* tag, size_t nth) const = 0;
    virtual IMetaElement* getSubElement(const char* tag, size_t nth) = 0;
    // Slot 15: appends a new empty element tagged tag and returns it.
    virtual IMetaElement* addSubElement(const char* tag) = 0;
    // Slot 16: appends the element itself (not a copy); an empty handle adds nothing. Throws
    // ResultCodeInvalidArgument, leaving the tree unchanged, when the element is this one or holds this one
    // somewhere below it, since the tree would then contain itself.
    virtual void addSubElement(SharedPtr<IMetaElement> element) = 0;
    // Slot 17: false when index is not below the count; later sub elements keep their order.
    virtual bool removeSubElement(size_t index) = 0;
    // Slot 18: removes the sub element that getSubElement(tag, nth) finds; false when none.
    virtual bool removeSubElement(const char* tag, size_t nth) = 0;

    // Typed access by key. name must be followed by a terminating zero (the vocabulary's keys
    // are). Conversions follow castPropertyValue; the array, blob and std::string_view results
    // share the stored value's data and stay valid while this element keeps that value.

    // The value under name converted to T. Throws ResultCodeUnknownError when there is no such property or
    // its value does not convert to T.
    template <typename T>
    T getRequiredPropertyAs(std::string_view name) const;

    // Stores the value under name converted to T in out and returns true; returns false, with
    // out untouched, when there is no such property or the value does not convert.
    template <typename T>
    bool getPropertyAs(std::string_view name, T& out) const;

    // Stores makePropertyValue(value) under name (a text value keeps its own copy).
    template <typename T>
    void setPropertyAs(std::string_view name, T value);

protected:
    IMetaElement() = default;
    IMetaElement(const IMetaElement&) = default;
    IMetaElement& operator=(const IMetaElement&) = default;
    ~IMetaElement() = default;
};

template <typename T>
T IMetaElement::getRequiredPropertyAs(std::string_view name) const
{
    try {
        const SharedPtr<IPropertyValue> value = getProperty(name.data());
        if (!value) {
            const std::string message =
                "Element '" + std::string(getTag()) + "' doesn't have '" + std::string(name) + "' property value set.";
            throw Result(ResultCodeUnknownError, message.c_str());
        }
        detail::PropertyCastVisitor<T> visitor;
        value->accept(visitor);
        if (!visitor.ok) {
            const std::string message = "Element's '" + std::string(getTag()) + "' property '" + std::string(name) +
                                        "' cannot be casted to '" + propertyTypeNameInMessages<T>() + "'.";
            throw Result(ResultCodeUnknownError, message.c_str());
        }
        return std::move(visitor.value);
    } catch (const std::bad_alloc&) {
        throw Result::outOfMemory();
    }
}

template <typename T>
bool IMetaElement::getPropertyAs(std::string_view name, T& out) const
{
    try {
        const SharedPtr<IPropertyValue> value = getProperty(name.data());
        return value && castPropertyValue(*value, out);
    } catch (const std::bad_alloc&) {
        throw Result::outOfMemory();
    }
}

template <typename T>
void IMetaElement::setPropertyAs(std::string_view name, T value)
{
    SharedPtr<IPropertyValue> stored;
    try {
        stored = makePropertyValue(value);
    } catch (const std::bad_alloc&) {
        throw Result::outOfMemory();
    }
    setProperty(name.data(), stored);
}

} // namespace QuorImageSdk::Metadata
