/*
 * Owns one parsed schema behind a pimpl. The constructor runs readSchemaText and lets its Result
 * escape, so an XsdSchema exists only for a text that was read in full. Queries read the Impl's
 * element table and target namespace, and the references they return live as long as the schema.
 */
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchema.h"

#include "QuorImageSdk/Metadata/Reflect/detail/XsdReader.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchemaImpl.h"
#include "QuorImageSdk/Types/Result.h"

#include <iterator>

namespace QuorImageSdk::Metadata::Reflect {

XsdSchema::XsdSchema(const char* text, size_t length)
    : m_impl(std::make_unique<Impl>())
{
    readSchemaText(*m_impl, text, length);
}

XsdSchema::~XsdSchema() = default;

// A null name throws, which SchemaRegistry catches and logs; an unknown name gives null.
const MetaDescriptor* XsdSchema::findElementDescriptor(const char* name) const
{
    if (!name) {
        throw Result(ResultCodeInvalidArgument, "Cannot find null");
    }
    const auto entry = m_impl->elements.find(std::string_view(name));
    return entry == m_impl->elements.end() ? nullptr : &entry->second;
}

size_t XsdSchema::getElementCount() const
{
    return m_impl->elements.size();
}

// Returns the index-th entry in the element table's own iteration order, reached by stepping from
// begin.
const MetaDescriptor& XsdSchema::getElementDescriptor(size_t index) const
{
    if (index >= m_impl->elements.size()) {
        throw Result(ResultCodeIndexOutOfBounds, "Schema element index is out of range.");
    }
    return std::next(m_impl->elements.begin(), static_cast<std::ptrdiff_t>(index))->second;
}

// A view into the Impl, valid while this schema lives.
std::string_view XsdSchema::getTargetNamespace() const
{
    return m_impl->targetNamespace;
}

} // namespace QuorImageSdk::Metadata::Reflect
