#pragma once

#include "QuorImageSdk/Types/Blob.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/UInt16Array.h"

#include <string>
#include <string_view>
#include <typeinfo>

namespace QuorImageSdk::Metadata {

// The name by which the messages of typed property access call a target type: its mangled
// type name. The types that configurations read have theirs fixed here, so the messages stay
// the same whatever the compiler's string ABI; any other type reports what its type
// information gives.
template <typename T>
const char* propertyTypeNameInMessages()
{
    return typeid(T).name();
}

template <>
inline const char* propertyTypeNameInMessages<int>()
{
    return "i";
}

template <>
inline const char* propertyTypeNameInMessages<unsigned int>()
{
    return "j";
}

template <>
inline const char* propertyTypeNameInMessages<unsigned long>()
{
    return "m";
}

template <>
inline const char* propertyTypeNameInMessages<float>()
{
    return "f";
}

template <>
inline const char* propertyTypeNameInMessages<bool>()
{
    return "b";
}

template <>
inline const char* propertyTypeNameInMessages<std::string>()
{
    return "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
}

template <>
inline const char* propertyTypeNameInMessages<std::string_view>()
{
    return "St17basic_string_viewIcSt11char_traitsIcEE";
}

template <>
inline const char* propertyTypeNameInMessages<Types::UInt16Array>()
{
    return "N12QuorImageSdk5Types11UInt16ArrayE";
}

template <>
inline const char* propertyTypeNameInMessages<Types::FloatArray>()
{
    return "N12QuorImageSdk5Types10FloatArrayE";
}

template <>
inline const char* propertyTypeNameInMessages<Types::Blob>()
{
    return "N12QuorImageSdk5Types4BlobE";
}

} // namespace QuorImageSdk::Metadata
