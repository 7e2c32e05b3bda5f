#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"

#include <sstream>
#include <string_view>

namespace QuorImageSdk::Metadata::Visitors {

// Appends the text form of the visited value to its stream: numbers in decimal (8-bit values
// as numbers), floats with six decimals, Rationals as n/d, texts unchanged, bytes in hex,
// arrays separated by blanks, UUIDs in their 36-character form. With abbreviate, long blobs
// and arrays are shortened. The text does not depend on the global locale.
class PropertyValueToStringVisitor final : public IPropertyValueVisitor {
public:
    explicit PropertyValueToStringVisitor(bool abbreviate);

    // The text written so far; valid until the next visit or the visitor's end.
    std::string_view getText() const noexcept { return m_stream.view(); }

    void visit(bool value) override;
    void visit(int8_t value) override;
    void visit(uint8_t value) override;
    void visit(int16_t value) override;
    void visit(uint16_t value) override;
    void visit(int32_t value) override;
    void visit(uint32_t value) override;
    void visit(int64_t value) override;
    void visit(uint64_t value) override;
    void visit(const Types::Rational& value) override;
    void visit(float value) override;
    void visit(const char* chars, size_t length) override;
    void visit(const Types::Blob& value) override;
    void visit(const Types::BlobArray& value) override;
    void visit(const Types::FloatArray& value) override;
    void visit(const Types::UInt16Array& value) override;
    void visit(const Types::UUID& value) override;

private:
    std::stringstream m_stream;
    bool m_abbreviate;
};

} // namespace QuorImageSdk::Metadata::Visitors
