/*
 * Forwards every allocation of the IMemoryAllocator interface to a MemoryBlockCache and hands it
 * the inner allocator on each call. Each forwarded call runs inside guardInterfaceCall, so
 * anything the cache throws comes back as a Result. The allocator owns the cache outright and
 * keeps a counted reference to the inner allocator.
 */
#include "QuorImageSdk/Platform/CachedMemoryAllocator.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <utility>

namespace QuorImageSdk::Platform {

// Members are built in declaration order, m_inner before m_cache. A null inner is therefore
// refused only after the cache exists, and when the Result is thrown the unique_ptr releases that
// cache.
CachedMemoryAllocator::CachedMemoryAllocator(uint64_t maxCacheSize, SharedPtr<IMemoryAllocator>&& inner)
    : m_inner(std::move(inner))
    , m_cache(std::make_unique<MemoryBlockCache>(maxCacheSize))
{
    if (!m_inner) {
        throw Result(ResultCodeInvalidArgument, "CachedMemoryAllocator needs an allocator to wrap.");
    }
}

// The cache goes first, freeing what it holds, while the inner allocator still lives.
CachedMemoryAllocator::~CachedMemoryAllocator()
{
    m_cache.reset();
    m_inner.reset();
}

void CachedMemoryAllocator::destroy()
{
    delete this;
}

const Types::UUID& CachedMemoryAllocator::getPlatformId() const
{
    // The wrapper reports the platform of the inner allocator, whose memory it actually hands out.
    return m_inner->getPlatformId();
}

Result CachedMemoryAllocator::allocate(uint64_t size, SharedPtr<IMemoryBlock>& block)
{
    return guardInterfaceCall([&] { return m_cache->allocate(*m_inner, size, block); });
}

Result CachedMemoryAllocator::allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block)
{
    return guardInterfaceCall([&] { return m_cache->allocateAligned(*m_inner, size, alignment, block); });
}

Result CachedMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                              SharedPtr<IMemoryBlock>& block)
{
    return guardInterfaceCall([&] { return m_cache->allocatePitched(*m_inner, widthBytes, height, pitch, block); });
}

Result CachedMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                              SharedPtr<IMemoryBlock>& block)
{
    return guardInterfaceCall(
        [&] { return m_cache->allocatePitched(*m_inner, widthBytes, height, pitch, offset, block); });
}

Result CachedMemoryAllocator::free()
{
    return failedResult(ResultCodeUnknownError, "CachedMemoryAllocator::free: never, ever should I land here");
}

Result CachedMemoryAllocator::clearCache()
{
    return guardInterfaceCall([&] { return m_cache->clearCache(); });
}

} // namespace QuorImageSdk::Platform
