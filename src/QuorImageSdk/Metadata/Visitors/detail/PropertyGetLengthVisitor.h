#pragma once

#include "QuorImageSdk/Metadata/IPropertyValueVisitor.h"

#include <cstddef>

namespace QuorImageSdk::Metadata::Visitors {

// The length of the value types that have one: bytes of a text or blob, blobs of a blob array,
// elements of a float or 16-bit array, 16 for a UUID. For every other type found stays false.
class PropertyGetLengthVisitor final : public NullPropertyValueVisitor {
public:
    PropertyGetLengthVisitor(bool& found, size_t& length) noexcept
        : m_found(&found)
        , m_length(&length)
    {
    }

    using NullPropertyValueVisitor::visit;
    void visit(const char* chars, size_t length) override;
    void visit(const Types::Blob& value) override;
    void visit(const Types::BlobArray& value) override;
    void visit(const Types::FloatArray& value) override;
    void visit(const Types::UInt16Array& value) override;
    void visit(const Types::UUID& value) override;

private:
    void store(size_t length) noexcept;

    bool* m_found;
    size_t* m_length;
};

} // namespace QuorImageSdk::Metadata::Visitors
