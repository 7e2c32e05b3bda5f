/*
 * Records the length of a visited text, blob, blob array, float or 16-bit array, or UUID through
 * the caller's found and length variables. store writes both of them, so found turns true only
 * when one of these overloads runs.
 */
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyGetLengthVisitor.h"

namespace QuorImageSdk::Metadata::Visitors {

void PropertyGetLengthVisitor::store(size_t length) noexcept
{
    *m_length = length;
    *m_found = true;
}

void PropertyGetLengthVisitor::visit(const char*, size_t length)
{
    store(length);
}
void PropertyGetLengthVisitor::visit(const Types::Blob& value)
{
    store(value.size());
}
void PropertyGetLengthVisitor::visit(const Types::BlobArray& value)
{
    store(value.size());
}
void PropertyGetLengthVisitor::visit(const Types::FloatArray& value)
{
    store(value.size());
}
void PropertyGetLengthVisitor::visit(const Types::UInt16Array& value)
{
    store(value.size());
}
void PropertyGetLengthVisitor::visit(const Types::UUID&)
{
    // A UUID always counts as 16, whatever it holds.
    store(16);
}

} // namespace QuorImageSdk::Metadata::Visitors
