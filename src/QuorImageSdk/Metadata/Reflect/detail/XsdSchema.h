#pragma once

#include "QuorImageSdk/Metadata/Reflect/detail/MetaDescriptor.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace QuorImageSdk::Metadata::Reflect {

// One schema text read into descriptor trees: its target namespace, its named types and its
// global elements. A text the reader rejects never makes a schema object.
class XsdSchema {
public:
    // The definition the reader fills (detail/XsdSchemaImpl.h).
    struct Impl;

    // Reads exactly length bytes of text; throws the reader's Result on failure.
    XsdSchema(const char* text, size_t length);
    ~XsdSchema();
    XsdSchema(const XsdSchema&) = delete;
    XsdSchema& operator=(const XsdSchema&) = delete;

    // The global element of exactly that name, or null; a null name throws ResultCodeInvalidArgument.
    const MetaDescriptor* findElementDescriptor(const char* name) const;
    size_t getElementCount() const;
    // The global element at index in byte-wise name order; throws ResultCodeIndexOutOfBounds when index is not
    // below getElementCount().
    const MetaDescriptor& getElementDescriptor(size_t index) const;
    // Valid as long as the schema object lives.
    std::string_view getTargetNamespace() const;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace QuorImageSdk::Metadata::Reflect
