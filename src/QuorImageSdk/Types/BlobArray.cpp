/*
 * Implements BlobArray as one heap-allocated std::shared_ptr per handle, pointing at a
 * std::vector<Blob>. Copying and assignment copy that shared_ptr, so handles share one vector, and
 * the destructor deletes only the handle's own shared_ptr; the vector goes with its last holder.
 */
#include "QuorImageSdk/Types/BlobArray.h"

namespace QuorImageSdk::Types {

namespace {

using Holder = std::shared_ptr<std::vector<Blob>>;

} // namespace

BlobArray::BlobArray()
    : m_shared(new Holder(std::make_shared<std::vector<Blob>>()))
{
}

BlobArray::BlobArray(size_t count)
    : m_shared(new Holder(std::make_shared<std::vector<Blob>>(count)))
{
}

// A count of 0 builds an empty vector without reading blobs, so blobs may then be null.
BlobArray::BlobArray(const Blob* blobs, size_t count)
    : m_shared(new Holder(count ? std::make_shared<std::vector<Blob>>(blobs, blobs + count)
                                : std::make_shared<std::vector<Blob>>()))
{
}

BlobArray::BlobArray(const BlobArray& other)
    : m_shared(new Holder(*other.m_shared))
{
}

// Rebinds this handle to the other's vector; the old vector is freed if this handle was its last
// holder.
BlobArray& BlobArray::operator=(const BlobArray& other)
{
    *m_shared = *other.m_shared;
    return *this;
}

BlobArray::~BlobArray()
{
    delete m_shared;
}

size_t BlobArray::size() const noexcept
{
    return (*m_shared)->size();
}

const Blob* BlobArray::begin() const noexcept
{
    return (*m_shared)->data();
}

const Blob* BlobArray::end() const noexcept
{
    return begin() + size();
}

void BlobArray::push_back(const Blob& blob)
{
    (*m_shared)->push_back(blob);
}

// Sizes 2 and 3 give -1 before any blob is read; otherwise the first blob pair that differs
// decides.
int BlobArray::compare(const BlobArray& other) const noexcept
{
    if (size() != other.size()) {
        return size() > other.size() ? 1 : -1;
    }
    for (size_t i = 0; i < size(); ++i) {
        const Blob& a = begin()[i];
        const Blob& b = other.begin()[i];
        if (const int order = Blob::compareElements(a.data(), a.size(), b.data(), b.size())) {
            return order;
        }
    }
    return 0;
}

} // namespace QuorImageSdk::Types
