#pragma once

#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Platform {

// Makes the memory blocks of one platform. A successful allocation writes a block of at least
// the requested bytes (not cleared) into the out-parameter, releasing what it held; a failure
// leaves every out-parameter unchanged and says why: ResultCodeInvalidArgument for an alignment that is not a
// power of two, 10 for an alignment the platform cannot give, 11 when the platform has no
// memory. Blocks are freed by releasing them, never through free().
// The order of the virtual operations is fixed (slots 0 to 8).
class IMemoryAllocator : public IInterfaceObject {
public:
    // Slot 2: the platform of every block made here.
    virtual const Types::UUID& getPlatformId() const = 0;
    // Slot 3: at least size bytes, with no alignment beyond what the platform gives.
    virtual Result allocate(uint64_t size, SharedPtr<IMemoryBlock>& block) = 0;
    // Slot 4: a block whose data address is a multiple of alignment (a power of two).
    virtual Result allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block) = 0;
    // Slot 5: height rows of pitch bytes each, pitch >= widthBytes; pitch is written on success.
    virtual Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                   SharedPtr<IMemoryBlock>& block) = 0;
    // Slot 6: as slot 5, the first row starting offset bytes after the data address; pitch and
    // offset are written on success.
    virtual Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                   SharedPtr<IMemoryBlock>& block) = 0;
    // Slot 7: not part of any block's life; every implementation fails with ResultCodeUnknownError.
    virtual Result free() = 0;
    // Slot 8: releases the blocks held for reuse; success without effect when nothing is held.
    virtual Result clearCache() = 0;

protected:
    IMemoryAllocator() = default;
    IMemoryAllocator(const IMemoryAllocator&) = default;
    IMemoryAllocator& operator=(const IMemoryAllocator&) = default;
    ~IMemoryAllocator() = default;
};

} // namespace QuorImageSdk::Platform
