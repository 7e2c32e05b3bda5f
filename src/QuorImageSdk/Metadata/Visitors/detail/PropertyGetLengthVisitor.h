#pragma once

#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"

#include <cstddef>

namespace QuorImageSdk::Metadata::Visitors {

// The length of the value types that have one: bytes of a text or blob, blobs of a blob array,
// elements of a float or 16-bit array, 16 for a UUID. For every other type found stays false.
class PropertyLengthReader {
public:
    PropertyLengthReader(bool& found, size_t& length) noexcept
        : m_found(&found)
        , m_length(&length)
    {
    }

    void operator()(const char*, size_t length) noexcept { store(length); }
    // The Blob, array and UUID types tell their length by size(); the numbers have none.
    template <typename Value>
    void operator()(const Value& value) noexcept
    {
        if constexpr (requires { value.size(); }) {
            store(value.size());
        }
    }

private:
    void store(size_t length) noexcept
    {
        *m_length = length;
        *m_found = true;
    }

    bool* m_found;
    size_t* m_length;
};

using PropertyGetLengthVisitor = PropertyValueVisitorAdapter<PropertyLengthReader>;

} // namespace QuorImageSdk::Metadata::Visitors
