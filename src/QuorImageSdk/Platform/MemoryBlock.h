#pragma once

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Types/Result.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace QuorImageSdk::Platform {

// A block of a platform's memory starting at its data address. Impl is the state of the
// allocator that made it: `static const Types::UUID& platformId()` names the memory's platform
// and `Result free(void* data)` gives the memory back. The block shares that state, so it may
// outlive the allocator.
template <typename Impl>
class MemoryBlock : public IMemoryBlock {
public:
    MemoryBlock(void* data, std::shared_ptr<Impl> impl, size_t size) noexcept
        : m_data(data)
        , m_impl(std::move(impl))
        , m_size(size)
    {
    }

    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;

    void destroy() override { delete this; }
    const Types::UUID& getPlatformId() const override { return Impl::platformId(); }
    uint64_t getSize() const override { return m_size; }
    const void* data() const override { return m_data; }
    void* data() override { return m_data; }
    void* getNativeHandle() const override { return nullptr; }

    // Gives the memory back; a failure is logged as a warning, never thrown.
    virtual ~MemoryBlock()
    {
        const Result freed = m_impl->free(m_data);
        if (!freed.isSuccess()) {
            logLine(LogLevel::Warning, "MemoryBlock: error while freeing: ", freed);
        }
    }

private:
    void* m_data;
    std::shared_ptr<Impl> m_impl;
    size_t m_size;
};

} // namespace QuorImageSdk::Platform
