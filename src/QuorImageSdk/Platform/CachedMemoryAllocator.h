#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/MemoryBlockCache.h"

#include <memory>

namespace QuorImageSdk::Platform {

// An allocator that answers every allocation through its own MemoryBlockCache in front of an
// inner allocator. Its destruction frees the held blocks first, then releases the inner
// allocator; blocks still handed out stay valid and are freed when they are released.
class CachedMemoryAllocator final : public IMemoryAllocator {
public:
    CachedMemoryAllocator(uint64_t maxCacheSize, SharedPtr<IMemoryAllocator>&& inner);

    CachedMemoryAllocator(const CachedMemoryAllocator&) = delete;
    CachedMemoryAllocator& operator=(const CachedMemoryAllocator&) = delete;

    void destroy() override;
    const Types::UUID& getPlatformId() const override;
    Result allocate(uint64_t size, SharedPtr<IMemoryBlock>& block) override;
    Result allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block) override;
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                           SharedPtr<IMemoryBlock>& block) override;
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                           SharedPtr<IMemoryBlock>& block) override;
    // Always ResultCodeUnknownError: blocks are freed by releasing them.
    Result free() override;
    Result clearCache() override;

    const MemoryBlockCache& cache() const noexcept { return *m_cache; }

private:
    ~CachedMemoryAllocator();

    SharedPtr<IMemoryAllocator> m_inner;
    std::unique_ptr<MemoryBlockCache> m_cache;
};

} // namespace QuorImageSdk::Platform
