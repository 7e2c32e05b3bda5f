#pragma once

#include "QuorImageSdk/Types/Blob.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace QuorImageSdk::Types {

// A value handle to a shared vector of Blobs. Every handle holds a vector (possibly empty);
// copies share it, so push_back through one copy is seen by all. Making one or adding a blob throws
// std::bad_alloc when memory is short, with the array unchanged.
class BlobArray {
public:
    BlobArray();
    explicit BlobArray(size_t count);
    BlobArray(const Blob* blobs, size_t count);
    BlobArray(const BlobArray& other);
    BlobArray& operator=(const BlobArray& other);
    ~BlobArray();

    size_t size() const noexcept;
    const Blob* begin() const noexcept;
    const Blob* end() const noexcept;
    void push_back(const Blob& blob);

    // By count, then blob by blob (size first, then bytes); empty blobs count as size 0.
    int compare(const BlobArray& other) const noexcept;

    friend bool operator==(const BlobArray& a, const BlobArray& b) noexcept { return a.compare(b) == 0; }
    friend bool operator!=(const BlobArray& a, const BlobArray& b) noexcept { return a.compare(b) != 0; }

private:
    std::shared_ptr<std::vector<Blob>>* m_shared;
};

} // namespace QuorImageSdk::Types
