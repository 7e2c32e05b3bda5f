#pragma once

#include "QuorImageSdk/Types/Blob.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/Rational.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "QuorImageSdk/Types/UUID.h"

#include <cstddef>
#include <cstdint>

namespace QuorImageSdk::Metadata {

// The reader of a property value: a value's accept() calls exactly the one visit of its stored
// type. The slot order below is shared by every visitor and every value and must not change.
// Visitors live on the stack of the code that runs them, so there is no virtual destructor.
class IPropertyValueVisitor {
public:
    virtual void visit(bool value) = 0;                   // slot 0
    virtual void visit(int8_t value) = 0;                 // slot 1
    virtual void visit(uint8_t value) = 0;                // slot 2
    virtual void visit(int16_t value) = 0;                // slot 3
    virtual void visit(uint16_t value) = 0;               // slot 4
    virtual void visit(int32_t value) = 0;                // slot 5
    virtual void visit(uint32_t value) = 0;               // slot 6
    virtual void visit(int64_t value) = 0;                // slot 7
    virtual void visit(uint64_t value) = 0;               // slot 8
    virtual void visit(const Types::Rational& value) = 0; // slot 9
    virtual void visit(float value) = 0;                  // slot 10
    // Slot 11: text as its characters and their count; no terminating zero is implied.
    virtual void visit(const char* chars, size_t length) = 0;
    virtual void visit(const Types::Blob& value) = 0;        // slot 12
    virtual void visit(const Types::BlobArray& value) = 0;   // slot 13
    virtual void visit(const Types::FloatArray& value) = 0;  // slot 14
    virtual void visit(const Types::UInt16Array& value) = 0; // slot 15
    virtual void visit(const Types::UUID& value) = 0;        // slot 16

protected:
    IPropertyValueVisitor() = default;
    IPropertyValueVisitor(const IPropertyValueVisitor&) = default;
    IPropertyValueVisitor& operator=(const IPropertyValueVisitor&) = default;
    ~IPropertyValueVisitor() = default;
};

} // namespace QuorImageSdk::Metadata
