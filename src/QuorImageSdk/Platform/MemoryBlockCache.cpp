#include "QuorImageSdk/Platform/MemoryBlockCache.h"

#include "QuorImageSdk/Logging.h"

#include <iterator>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace QuorImageSdk::Platform {

namespace {

// The pitch and offset that the allocator reported for a block; a block itself has no pitch,
// so they travel with it through the cache.
struct BlockLayout {
    uint64_t pitch = 0;
    uint64_t offset = 0;
};

// A request's shape: (size, 0, 0) plain, (size, 0, alignment) aligned, (width, height, 0)
// pitched; plus the key of the allocator it was made for.
struct RequestKey {
    uint64_t words[3] = {};
    AllocatorKey allocator;

    friend bool operator==(const RequestKey&, const RequestKey&) = default;
};

// A held block: always the allocator's own block, never a wrapper of this cache.
struct CacheEntry {
    RequestKey key;
    BlockLayout layout;
    SharedPtr<IMemoryBlock> block;
};

} // namespace

class MemoryBlockCache::Impl : public std::enable_shared_from_this<Impl> {
public:
    explicit Impl(uint64_t maxCacheSize)
        : m_maxCacheSize(maxCacheSize)
    {
    }

    // Held blocks go front to back; wrappers still handed out free their blocks themselves.
    ~Impl()
    {
        for (CacheEntry& entry : m_entries) {
            entry.block.reset();
        }
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Answers a request of bytes (> 0) from a held block with an equal key or through
    // allocateBlock(block, layout), the allocator's operation of the request's form.
    template <typename AllocateBlock>
    Result allocate(IMemoryAllocator& allocator, const RequestKey& key, uint64_t bytes, AllocateBlock&& allocateBlock,
                    SharedPtr<IMemoryBlock>& out, BlockLayout& layout)
    {
        const Types::UUID platform = allocator.getPlatformId();
        if (CacheEntry held; takeHeld(key, held)) {
            out = wrap(held.key, held.layout, held.block);
            layout = held.layout;
            return Result::success();
        }

        // The request is counted before anything is allocated, so that the oldest held blocks
        // make room for it first.
        addToByteCount(bytes, platform);
        SharedPtr<IMemoryBlock> made;
        BlockLayout madeLayout;
        try {
            for (;;) {
                Result result = allocateBlock(made, madeLayout);
                if (result.isSuccess()) {
                    break;
                }
                std::lock_guard lock(m_mutex);
                if (m_entries.empty()) {
                    m_allocatedBytes -= bytes;
                    return result;
                }
                // Frees the oldest held block (under the mutex) and asks again.
                m_allocatedBytes -= m_entries.front().block->getSize();
                m_entries.erase(m_entries.begin());
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_allocatedBytes -= bytes;
            throw;
        }

        // Wraps modulo 2^64: a block smaller than the request takes the difference off again.
        addToByteCount(made->getSize() - bytes, platform);
        out = wrap(key, madeLayout, made);
        layout = madeLayout;
        return Result::success();
    }

    // Keeps a released block at the newest end, or lets it go when the cache is over its
    // limit (the caller frees it after the mutex is left).
    void giveBack(const RequestKey& key, const BlockLayout& layout, SharedPtr<IMemoryBlock>& block) noexcept
    {
        const uint64_t size = block->getSize();
        std::lock_guard lock(m_mutex);
        if (m_allocatedBytes > m_maxCacheSize) {
            m_allocatedBytes -= size;
            return;
        }
        try {
            m_entries.push_back(CacheEntry{key, layout, SharedPtr<IMemoryBlock>()});
        } catch (const std::bad_alloc&) {
            m_allocatedBytes -= size;
            return;
        }
        m_entries.back().block = std::move(block);
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        uint64_t held = 0;
        for (const CacheEntry& entry : m_entries) {
            held += entry.block->getSize();
        }
        m_entries.clear();
        m_allocatedBytes -= held;
    }

    uint64_t allocatedBytes() const
    {
        std::lock_guard lock(m_mutex);
        return m_allocatedBytes;
    }

    uint64_t cachedBytes() const
    {
        std::lock_guard lock(m_mutex);
        uint64_t held = 0;
        for (const CacheEntry& entry : m_entries) {
            held += entry.block->getSize();
        }
        return held;
    }

private:
    class MemBlockWrapper;

    // Removes the newest held entry with this key into held.
    bool takeHeld(const RequestKey& key, CacheEntry& held)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if (it->key == key) {
                held = std::move(*it);
                m_entries.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }

    // Hands a counted block out in a wrapper that gives it back on its last release.
    SharedPtr<IMemoryBlock> wrap(const RequestKey& key, const BlockLayout& layout, SharedPtr<IMemoryBlock>& block);

    void addToByteCount(uint64_t amount, const Types::UUID& platform)
    {
        if (amount == 0) {
            return;
        }
        std::lock_guard lock(m_mutex);
        m_allocatedBytes += amount;
        if (m_allocatedBytes <= m_maxCacheSize) {
            return;
        }
        m_allocatedBytes -= evict(m_allocatedBytes - m_maxCacheSize);
        if (m_allocatedBytes > m_maxCacheSize && !m_warned) {
            m_warned = true;
            if (m_maxCacheSize != 0) {
                logLine(LogLevel::Information, "MemoryBlockCache maybe too small, maxCacheSize: ", m_maxCacheSize,
                        ", platform: ", platform);
            }
        }
    }

    // Frees whole held blocks, oldest first, until need bytes are freed or none is left; the
    // caller holds the mutex. Returns the bytes freed.
    uint64_t evict(uint64_t need)
    {
        uint64_t freed = 0;
        size_t count = 0;
        while (count < m_entries.size() && freed < need) {
            freed += m_entries[count].block->getSize();
            ++count;
        }
        m_entries.erase(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(count));
        return freed;
    }

    std::vector<CacheEntry> m_entries;
    const uint64_t m_maxCacheSize;
    uint64_t m_allocatedBytes = 0;
    mutable std::mutex m_mutex;
    bool m_warned = false;
};

// A handed-out block. It holds only a weak reference to the cache, so it may be released on any
// thread, also after or while the cache is destroyed.
class MemoryBlockCache::Impl::MemBlockWrapper final : public IMemoryBlock {
public:
    MemBlockWrapper(std::weak_ptr<Impl> cache, SharedPtr<IMemoryBlock>& block, const RequestKey& key,
                    const BlockLayout& layout) noexcept
        : m_cache(std::move(cache))
        , m_block(std::move(block))
        , m_key(key)
        , m_layout(layout)
    {
    }

    void destroy() override
    {
        if (std::shared_ptr<Impl> cache = m_cache.lock()) {
            cache->giveBack(m_key, m_layout, m_block);
        }
        // Not taken back (or the cache is gone): the allocator's block is freed here.
        m_block.reset();
        delete this;
    }

    const Types::UUID& getPlatformId() const override { return m_block->getPlatformId(); }
    uint64_t getSize() const override { return m_block->getSize(); }
    const void* data() const override { return static_cast<const IMemoryBlock&>(*m_block).data(); }
    void* data() override { return m_block->data(); }
    void* getNativeHandle() const override { return m_block->getNativeHandle(); }

private:
    ~MemBlockWrapper() = default;

    std::weak_ptr<Impl> m_cache;
    SharedPtr<IMemoryBlock> m_block;
    RequestKey m_key;
    BlockLayout m_layout;
};

SharedPtr<IMemoryBlock> MemoryBlockCache::Impl::wrap(const RequestKey& key, const BlockLayout& layout,
                                                     SharedPtr<IMemoryBlock>& block)
{
    MemBlockWrapper* wrapper = nullptr;
    try {
        wrapper = new MemBlockWrapper(weak_from_this(), block, key, layout);
    } catch (...) {
        giveBack(key, layout, block);
        throw;
    }
    // Should the handle's counter fail, the wrapper's destroy gives the block back.
    return SharedPtr<IMemoryBlock>(wrapper);
}

MemoryBlockCache::MemoryBlockCache(uint64_t maxCacheSize)
    : m_impl(std::make_shared<Impl>(maxCacheSize))
{
}

MemoryBlockCache::~MemoryBlockCache() = default;

Result MemoryBlockCache::allocate(IMemoryAllocator& allocator, uint64_t size, SharedPtr<IMemoryBlock>& block,
                                  const AllocatorKey& allocatorKey)
{
    if (size == 0) {
        block.reset();
        return Result::success();
    }
    BlockLayout layout;
    return m_impl->allocate(
        allocator, RequestKey{{size, 0, 0}, allocatorKey}, size,
        [&](SharedPtr<IMemoryBlock>& made, BlockLayout&) { return allocator.allocate(size, made); }, block, layout);
}

Result MemoryBlockCache::allocateAligned(IMemoryAllocator& allocator, uint64_t size, uint64_t alignment,
                                         SharedPtr<IMemoryBlock>& block, const AllocatorKey& allocatorKey)
{
    if (size == 0) {
        block.reset();
        return Result::success();
    }
    BlockLayout layout;
    return m_impl->allocate(
        allocator, RequestKey{{size, 0, alignment}, allocatorKey}, size,
        [&](SharedPtr<IMemoryBlock>& made, BlockLayout&) { return allocator.allocateAligned(size, alignment, made); },
        block, layout);
}

Result MemoryBlockCache::allocatePitched(IMemoryAllocator& allocator, uint64_t widthBytes, uint64_t height,
                                         uint64_t& pitch, SharedPtr<IMemoryBlock>& block,
                                         const AllocatorKey& allocatorKey)
{
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(widthBytes, height, &bytes)) {
        // Too large to be counted or held: the allocator answers (and refuses) it alone.
        return allocator.allocatePitched(widthBytes, height, pitch, block);
    }
    if (bytes == 0) {
        block.reset();
        pitch = widthBytes;
        return Result::success();
    }
    BlockLayout layout;
    const Result result = m_impl->allocate(
        allocator, RequestKey{{widthBytes, height, 0}, allocatorKey}, bytes,
        [&](SharedPtr<IMemoryBlock>& made, BlockLayout& madeLayout) {
            return allocator.allocatePitched(widthBytes, height, madeLayout.pitch, made);
        },
        block, layout);
    if (result.isSuccess()) {
        pitch = layout.pitch;
    }
    return result;
}

Result MemoryBlockCache::allocatePitched(IMemoryAllocator& allocator, uint64_t widthBytes, uint64_t height,
                                         uint64_t& pitch, uint64_t& offset, SharedPtr<IMemoryBlock>& block,
                                         const AllocatorKey& allocatorKey)
{
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(widthBytes, height, &bytes)) {
        // Too large to be counted or held: the allocator answers (and refuses) it alone.
        return allocator.allocatePitched(widthBytes, height, pitch, offset, block);
    }
    if (bytes == 0) {
        block.reset();
        pitch = widthBytes;
        offset = 0;
        return Result::success();
    }
    BlockLayout layout;
    const Result result = m_impl->allocate(
        allocator, RequestKey{{widthBytes, height, 0}, allocatorKey}, bytes,
        [&](SharedPtr<IMemoryBlock>& made, BlockLayout& madeLayout) {
            return allocator.allocatePitched(widthBytes, height, madeLayout.pitch, madeLayout.offset, made);
        },
        block, layout);
    if (result.isSuccess()) {
        pitch = layout.pitch;
        offset = layout.offset;
    }
    return result;
}

Result MemoryBlockCache::clearCache()
{
    m_impl->clear();
    return Result::success();
}

uint64_t MemoryBlockCache::getAllocatedBytes() const
{
    return m_impl->allocatedBytes();
}

uint64_t MemoryBlockCache::getCachedBytes() const
{
    return m_impl->cachedBytes();
}

} // namespace QuorImageSdk::Platform
