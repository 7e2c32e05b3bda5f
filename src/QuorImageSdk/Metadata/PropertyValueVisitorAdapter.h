#pragma once

#include "QuorImageSdk/Metadata/IPropertyValueVisitor.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace QuorImageSdk::Metadata {

// A property value visitor made from an overload set: every slot of IPropertyValueVisitor calls
// the Handler's operator() with the visited value, text as (chars, length). Handler is a base, so
// the state and accessors it declares are the visitor's own; a template operator() can answer
// several value types at once. The slots and their order come from IPropertyValueVisitor alone.
template <typename Handler>
class PropertyValueVisitorAdapter : public IPropertyValueVisitor, public Handler {
public:
    // Constructs the Handler from args.
    template <typename... Args>
    explicit PropertyValueVisitorAdapter(Args&&... args)
        : Handler(std::forward<Args>(args)...)
    {
    }

    void visit(bool value) override { handle(value); }
    void visit(int8_t value) override { handle(value); }
    void visit(uint8_t value) override { handle(value); }
    void visit(int16_t value) override { handle(value); }
    void visit(uint16_t value) override { handle(value); }
    void visit(int32_t value) override { handle(value); }
    void visit(uint32_t value) override { handle(value); }
    void visit(int64_t value) override { handle(value); }
    void visit(uint64_t value) override { handle(value); }
    void visit(const Types::Rational& value) override { handle(value); }
    void visit(float value) override { handle(value); }
    void visit(const char* chars, size_t length) override { handle(chars, length); }
    void visit(const Types::Blob& value) override { handle(value); }
    void visit(const Types::BlobArray& value) override { handle(value); }
    void visit(const Types::FloatArray& value) override { handle(value); }
    void visit(const Types::UInt16Array& value) override { handle(value); }
    void visit(const Types::UUID& value) override { handle(value); }

private:
    template <typename... Args>
    void handle(const Args&... args)
    {
        static_cast<Handler&> (*this)(args...);
    }
};

// The handler of a visitor that ignores every value.
struct IgnorePropertyValue {
    template <typename... Args>
    void operator()(const Args&...) const noexcept
    {
    }
};

// A visitor that ignores every value; a base for visitors interested in a few types only.
using NullPropertyValueVisitor = PropertyValueVisitorAdapter<IgnorePropertyValue>;

} // namespace QuorImageSdk::Metadata
