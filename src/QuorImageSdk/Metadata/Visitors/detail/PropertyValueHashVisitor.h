#pragma once

#include "QuorImageSdk/Metadata/IPropertyValue.h"

#include <cstdint>

namespace QuorImageSdk::Metadata::Visitors {

// A 64-bit hash of the visited value, stable within one process. Integers hash to their value
// extended to 64 bits, so equal numbers of different widths hash alike; a float hashes as its
// six-decimal text; texts, bytes and array buffers by the standard byte hash.
class PropertyValueHashVisitor final : public IPropertyValueVisitor {
public:
    uint64_t getHash() const noexcept { return m_hash; }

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
    uint64_t m_hash = 0;
};

} // namespace QuorImageSdk::Metadata::Visitors
