#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"
#include "QuorImageSdk/Metadata/detail/Hashing.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QuorImageSdk::Metadata::Visitors {

// A 64-bit hash of the visited value, stable within one process. Integers hash to their value
// extended to 64 bits, so equal numbers of different widths hash alike; a float hashes as its
// six-decimal text; texts, bytes and array buffers by the standard byte hash.
class PropertyValueHasher {
public:
    uint64_t getHash() const noexcept { return m_hash; }

    void operator()(const Types::Rational& value);
    void operator()(float value);
    void operator()(const char* chars, size_t length);
    void operator()(const Types::BlobArray& value);
    // bool and the integers by value; Blob, FloatArray, UInt16Array and UUID by the bytes they
    // hold. The overloads above take precedence for their own types.
    template <typename Value>
    void operator()(const Value& value)
    {
        if constexpr (std::is_integral_v<Value>) {
            m_hash = static_cast<uint64_t>(value);
        } else {
            m_hash = hashBytes(value.data(), value.size() * sizeof(*value.data()));
        }
    }

private:
    uint64_t m_hash = 0;
};

using PropertyValueHashVisitor = PropertyValueVisitorAdapter<PropertyValueHasher>;

} // namespace QuorImageSdk::Metadata::Visitors
