#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace QuorImageSdk::Metadata {

namespace detail {

// The value a cast target holds before a conversion: 0, false, empty, 0/1 or the zero UUID.
template <typename T>
T initialCastValue()
{
    if constexpr (std::is_same_v<T, Types::Rational>) {
        return Types::Rational(0, 1);
    } else {
        return T{};
    }
}

// Whether an integer of type Source converts to the integer type Target. A signed value must
// lie in the range of the signed integer as wide as the target (and not be negative for an
// unsigned target), so int64_t converts to unsigned int from 0 to 2147483647 and to unsigned
// short from 0 to 32767; an unsigned value must lie in the range of the unsigned integer as wide
// as the target, so uint32_t converts to int whatever its value and keeps its low 32 bits.
template <typename Target, typename Source>
constexpr bool integerConverts(Source value) noexcept
{
    if constexpr (std::is_signed_v<Source>) {
        if (!std::in_range<std::make_signed_t<Target>>(value)) {
            return false;
        }
        return std::is_signed_v<Target> || value >= 0;
    } else {
        return std::in_range<std::make_unsigned_t<Target>>(value);
    }
}

// Converts a visited property value to T under the strict rules of the metadata model: among
// the integers, float and bool within fixed ranges; every other target accepts only its own
// type. Text is never parsed and numbers are never formatted. After one accept(), ok tells
// whether value holds the converted value. The std::string_view target views the text held by
// the visited value; the Blob and array targets share the value's storage.
template <typename T>
struct PropertyCaster {
    T value = initialCastValue<T>();
    bool ok = false;

    void operator()(bool v)
    {
        if constexpr (std::is_integral_v<T>) {
            convertTo(static_cast<T>(v ? 1 : 0));
        } else {
            ok = false;
        }
    }
    void operator()(const char* chars, size_t length)
    {
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
            convertTo(T(chars, length));
        } else {
            ok = false;
        }
    }
    // The integers, then every type that converts only to itself.
    template <typename Source>
    void operator()(const Source& v)
    {
        if constexpr (std::is_integral_v<Source>) {
            fromInteger(v);
        } else if constexpr (std::is_same_v<T, Source>) {
            convertTo(v);
        } else {
            ok = false;
        }
    }

private:
    // Integers converted exactly as float: magnitude at most 2^24.
    static constexpr int64_t kFloatExactLimit = int64_t(1) << 24;

    template <typename V>
    void convertTo(V&& converted)
    {
        value = std::forward<V>(converted);
        ok = true;
    }

    template <typename Source>
    void fromInteger(Source v)
    {
        if constexpr (std::is_same_v<T, bool>) {
            convertTo(v != 0);
        } else if constexpr (std::is_same_v<T, float>) {
            if (std::cmp_greater_equal(v, -kFloatExactLimit) && std::cmp_less_equal(v, kFloatExactLimit)) {
                convertTo(static_cast<float>(v));
            } else {
                ok = false;
            }
        } else if constexpr (std::is_integral_v<T>) {
            if (integerConverts<T>(v)) {
                convertTo(static_cast<T>(v));
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
    }
};

template <typename T>
using PropertyCastVisitor = PropertyValueVisitorAdapter<PropertyCaster<T>>;

} // namespace detail

// Converts value to T by the property cast rules; on success moves the result into out and
// returns true, otherwise returns false and leaves out untouched.
template <typename T>
bool castPropertyValue(const IPropertyValue& value, T& out)
{
    detail::PropertyCastVisitor<T> visitor;
    value.accept(visitor);
    if (visitor.ok) {
        out = std::move(visitor.value);
    }
    return visitor.ok;
}

} // namespace QuorImageSdk::Metadata
