#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>
#include <memory>

namespace QuorImageSdk::Platform {

// What an allocator makes, for a cache that serves several allocators (for example one per
// texture shape): a held block is handed only to a request that names the same allocator key,
// so a block made for one shape or element type never answers a request for another with the
// same byte size. A cache used with one allocator leaves it at its default.
struct AllocatorKey {
    uint64_t kind = 0;
    uint64_t elementType = 0;
    uint64_t extents[3] = {};

    friend bool operator==(const AllocatorKey&, const AllocatorKey&) = default;
};

// Keeps blocks that callers have released and hands them out again for a later request of the
// same shape, up to maxCacheSize bytes; only when no held block fits is the allocator asked.
// Handed-out blocks are wrappers that give their block back when their last SharedPtr goes, on
// whatever thread that happens; a block released after its cache is gone is freed directly.
// The requests of a cache form their keys from their arguments: the plain form and the aligned
// form with alignment 0 share keys, and so do the two pitched forms.
class MemoryBlockCache {
public:
    class Impl;

    explicit MemoryBlockCache(uint64_t maxCacheSize);
    // Frees every held block; handed-out blocks stay valid.
    ~MemoryBlockCache();

    MemoryBlockCache(const MemoryBlockCache&) = delete;
    MemoryBlockCache& operator=(const MemoryBlockCache&) = delete;

    // Each form answers from the newest held block with an equal key, else from the allocator
    // (freeing held blocks oldest first while the allocator fails). A request of zero bytes
    // empties block and succeeds. On failure every out-parameter is left unchanged.
    Result allocate(IMemoryAllocator& allocator, uint64_t size, SharedPtr<IMemoryBlock>& block,
                    const AllocatorKey& allocatorKey = {});
    Result allocateAligned(IMemoryAllocator& allocator, uint64_t size, uint64_t alignment,
                           SharedPtr<IMemoryBlock>& block, const AllocatorKey& allocatorKey = {});
    // The pitch (and offset) reported are those the allocator reported when it made the block.
    Result allocatePitched(IMemoryAllocator& allocator, uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                           SharedPtr<IMemoryBlock>& block, const AllocatorKey& allocatorKey = {});
    Result allocatePitched(IMemoryAllocator& allocator, uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                           uint64_t& offset, SharedPtr<IMemoryBlock>& block, const AllocatorKey& allocatorKey = {});

    // Frees every held block; always succeeds.
    Result clearCache();
    // Bytes of all live blocks obtained from allocators: handed out and held.
    uint64_t getAllocatedBytes() const;
    // Bytes of the held blocks.
    uint64_t getCachedBytes() const;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace QuorImageSdk::Platform
