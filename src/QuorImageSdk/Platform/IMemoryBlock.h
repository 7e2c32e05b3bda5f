#pragma once

#include "QuorImageSdk/Types/IInterfaceObject.h"

#include <cstdint>

namespace QuorImageSdk::Platform {

// A contiguous range of bytes in the memory of one platform. It lives from the allocation that
// hands it out until its last SharedPtr is released; destroy() then frees the memory (or gives
// it back to the cache it came from). A block keeps what it needs to free itself, so it may
// outlive the allocator that made it. A block has no pitch: only its allocator reports one.
// The order of the virtual operations is fixed (slots 0 to 6).
class IMemoryBlock : public IInterfaceObject {
public:
    // Slot 2: the platform whose memory this is (host memory, page-locked or not, is the CPU's).
    virtual const Types::UUID& getPlatformId() const = 0;
    // Slot 3: the usable bytes from data() on; pitch x height for a pitched block.
    virtual uint64_t getSize() const = 0;
    // Slot 4: the first usable byte, for reading (source blocks are passed as const blocks).
    virtual const void* data() const = 0;
    // Slot 5: the same address, for writing.
    virtual void* data() = 0;
    // Slot 6: null for plain memory; the platform's record for blocks that are more than bytes.
    virtual void* getNativeHandle() const = 0;

protected:
    IMemoryBlock() = default;
    IMemoryBlock(const IMemoryBlock&) = default;
    IMemoryBlock& operator=(const IMemoryBlock&) = default;
    ~IMemoryBlock() = default;
};

} // namespace QuorImageSdk::Platform
