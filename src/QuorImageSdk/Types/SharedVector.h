#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace QuorImageSdk::Types {

// Common shape of Blob, FloatArray and UInt16Array: a handle that owns one heap shared_ptr of a
// vector shared by all copies. An empty value holds no vector, whichever constructor made it.
// Making one throws std::bad_alloc when memory is short.
template <typename T>
class SharedVector {
public:
    SharedVector()
        : m_shared(new std::shared_ptr<std::vector<T>>())
    {
    }

    // A vector of count zero elements for the creator to fill through data; data is null for 0.
    SharedVector(size_t count, T*& data)
        : SharedVector()
    {
        if (count > 0) {
            *m_shared = std::make_shared<std::vector<T>>(count);
        }
        data = *m_shared ? (*m_shared)->data() : nullptr;
    }

    SharedVector(const T* values, size_t count)
        : SharedVector()
    {
        if (count > 0) {
            *m_shared = std::make_shared<std::vector<T>>(values, values + count);
        }
    }

    SharedVector(const SharedVector& other)
        : m_shared(new std::shared_ptr<std::vector<T>>(*other.m_shared))
    {
    }

    SharedVector& operator=(const SharedVector& other)
    {
        *m_shared = *other.m_shared;
        return *this;
    }

    ~SharedVector() { delete m_shared; }

    const T* data() const noexcept { return *m_shared ? (*m_shared)->data() : nullptr; }
    size_t size() const noexcept { return *m_shared ? (*m_shared)->size() : 0; }

    // No vector sorts first; then the shorter; then the memcmp value of the stored bytes.
    int compare(const SharedVector& other) const noexcept
    {
        if (!*m_shared || !*other.m_shared) {
            return *m_shared ? 1 : (*other.m_shared ? -1 : 0);
        }
        return compareElements(data(), size(), other.data(), other.size());
    }

    friend bool operator==(const SharedVector& a, const SharedVector& b) noexcept { return a.compare(b) == 0; }
    friend bool operator!=(const SharedVector& a, const SharedVector& b) noexcept { return a.compare(b) != 0; }

    // By count first, then by the memcmp value of the stored bytes (its sign, not reduced to 1).
    static int compareElements(const T* a, size_t aCount, const T* b, size_t bCount) noexcept
    {
        if (aCount != bCount) {
            return aCount > bCount ? 1 : -1;
        }
        return aCount ? std::memcmp(a, b, aCount * sizeof(T)) : 0;
    }

private:
    std::shared_ptr<std::vector<T>>* m_shared;
};

} // namespace QuorImageSdk::Types
