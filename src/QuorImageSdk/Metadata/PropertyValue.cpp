/*
 * Creates the immutable property values of the metadata model: each makePropertyValue overload
 * wraps its argument in a PropertyValueImpl of the matching type and returns it in a SharedPtr.
 * ValueCategory gives each stored type its category code and type name, so every integer width
 * reports Int. accept hands the stored value to the visitor slot for its type, with text passed as
 * a pointer and a length. Objects are freed only through destroy, because the destructor is
 * private.
 */
#include "QuorImageSdk/Metadata/PropertyValue.h"

#include <string>
#include <type_traits>
#include <utility>

namespace QuorImageSdk::Metadata {

namespace {

// The primary template is declared but never defined, so storing a type that has no specialization
// below fails to compile.
template <typename T>
struct ValueCategory;

// Each use specializes ValueCategory for one stored type, giving its category code and the name
// that getTypeName returns.
#define QIS_VALUE_CATEGORY(Type, Code, Name)                                                                           \
    template <>                                                                                                        \
    struct ValueCategory<Type> {                                                                                       \
        static constexpr int code = Code;                                                                              \
        static constexpr const char* name = Name;                                                                      \
    };

// All nine integer types share the Int category and name; bool has a category of its own.
QIS_VALUE_CATEGORY(bool, PropertyTypeCategoryBool, "Bool")
QIS_VALUE_CATEGORY(signed char, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(unsigned char, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(short, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(unsigned short, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(int, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(unsigned int, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(long, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(unsigned long, PropertyTypeCategoryInt, "Int")
QIS_VALUE_CATEGORY(Types::Rational, PropertyTypeCategoryRational, "Rational")
QIS_VALUE_CATEGORY(float, PropertyTypeCategoryFloat, "Float")
QIS_VALUE_CATEGORY(std::string, PropertyTypeCategoryString, "String")
QIS_VALUE_CATEGORY(Types::Blob, PropertyTypeCategoryBlob, "Blob")
QIS_VALUE_CATEGORY(Types::BlobArray, PropertyTypeCategoryBlobArray, "BlobArray")
QIS_VALUE_CATEGORY(Types::FloatArray, PropertyTypeCategoryFloatArray, "FloatArray")
QIS_VALUE_CATEGORY(Types::UInt16Array, PropertyTypeCategoryUInt16Array, "UInt16Array")
QIS_VALUE_CATEGORY(Types::UUID, PropertyTypeCategoryUUID, "UUID")

#undef QIS_VALUE_CATEGORY

// One immutable stored value of type T. Text is held as its own std::string copy.
template <typename T>
class PropertyValueImpl final : public IPropertyValue {
public:
    // The value is taken by value and moved into the const member.
    explicit PropertyValueImpl(T value)
        : m_value(std::move(value))
    {
    }

    // The destructor is private, so code outside the class can free the object only through this
    // call.
    void destroy() override { delete this; }
    int getTypeCategory() const override { return ValueCategory<T>::code; }
    const char* getTypeName() const override { return ValueCategory<T>::name; }

    void accept(IPropertyValueVisitor& visitor) const override
    {
        // The std::string goes to the (chars, length) slot, so text containing zero bytes is
        // passed whole; the characters stay owned by m_value and live as long as this object does.
        if constexpr (std::is_same_v<T, std::string>) {
            visitor.visit(m_value.data(), m_value.size());
        } else {
            visitor.visit(m_value);
        }
    }

private:
    ~PropertyValueImpl() = default;

    // Const, so the stored value never changes after construction.
    const T m_value;
};

template <typename T>
SharedPtr<IPropertyValue> makeValue(T value)
{
    return SharedPtr<IPropertyValue>(new PropertyValueImpl<T>(std::move(value)));
}

} // namespace

// Each overload fixes T to its own parameter type, so the category follows the overload that is
// chosen; for example, makePropertyValue(5) stores an int of category Int.
SharedPtr<IPropertyValue> makePropertyValue(bool value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(signed char value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(unsigned char value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(short value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(unsigned short value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(int value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(unsigned int value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(long value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(unsigned long value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(float value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(const Types::Rational& value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(const Types::Blob& value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(const Types::BlobArray& value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(const Types::FloatArray& value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(const Types::UInt16Array& value)
{
    return makeValue(value);
}
SharedPtr<IPropertyValue> makePropertyValue(const Types::UUID& value)
{
    return makeValue(value);
}

// A null pointer is never read; it is stored as the empty string.
SharedPtr<IPropertyValue> makePropertyValue(const char* text)
{
    return makeValue(std::string(text ? text : ""));
}

SharedPtr<IPropertyValue> makePropertyValue(std::string_view text)
{
    return makeValue(std::string(text));
}

} // namespace QuorImageSdk::Metadata
