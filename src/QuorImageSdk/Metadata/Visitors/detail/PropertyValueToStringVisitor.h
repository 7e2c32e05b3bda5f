#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/PropertyValueVisitorAdapter.h"
#include "QuorImageSdk/Types/ValueTextForms.h"

#include <concepts>
#include <cstddef>
#include <sstream>
#include <string_view>

namespace QuorImageSdk::Metadata::Visitors {

// Appends the text form of the visited value to its stream: numbers in decimal (8-bit values
// as numbers), floats with six decimals, Rationals as n/d, texts unchanged, bytes in hex,
// arrays separated by blanks, UUIDs in their 36-character form. With abbreviate, long blobs
// and arrays are shortened. The text does not depend on the global locale.
// A stream that cannot grow drops what it is given and says so only in its state, so the text
// is handed out only when the stream took all of it.
class PropertyValueTextWriter {
public:
    explicit PropertyValueTextWriter(bool abbreviate);

    // The text written so far; valid until the next visit or the visitor's end. Throws
    // std::bad_alloc when the stream could not take all of it (it could not grow).
    std::string_view getText() const;

    void operator()(bool value);
    template <std::integral Integer>
    void operator()(Integer value)
    {
        Types::writeIntegerText(m_stream, value);
    }
    void operator()(const Types::Rational& value);
    void operator()(float value);
    void operator()(const char* chars, size_t length);
    void operator()(const Types::Blob& value);
    void operator()(const Types::BlobArray& value);
    void operator()(const Types::FloatArray& value);
    void operator()(const Types::UInt16Array& value);
    void operator()(const Types::UUID& value);

private:
    std::stringstream m_stream;
    bool m_abbreviate;
};

using PropertyValueToStringVisitor = PropertyValueVisitorAdapter<PropertyValueTextWriter>;

} // namespace QuorImageSdk::Metadata::Visitors
