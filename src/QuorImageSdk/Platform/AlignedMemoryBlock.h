#pragma once

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/Result.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace QuorImageSdk::Platform {

// A block of host memory (plain or page-locked) whose first usable byte is base + offset.
// Impl is the state of the allocator that made it and gives the memory back through
// `Result free(void* base)`; the block shares that state, so it may outlive the allocator.
template <typename Impl>
class AlignedMemoryBlock : public IMemoryBlock {
public:
    AlignedMemoryBlock(std::shared_ptr<Impl> impl, void* base, size_t size, size_t offset) noexcept
        : m_impl(std::move(impl))
        , m_base(base)
        , m_size(size)
        , m_offset(offset)
    {
    }

    AlignedMemoryBlock(const AlignedMemoryBlock&) = delete;
    AlignedMemoryBlock& operator=(const AlignedMemoryBlock&) = delete;

    void destroy() override { delete this; }
    const Types::UUID& getPlatformId() const override { return cpuPlatformId(); }
    uint64_t getSize() const override { return m_size; }
    const void* data() const override { return static_cast<const char*>(m_base) + m_offset; }
    void* data() override { return static_cast<char*>(m_base) + m_offset; }
    void* getNativeHandle() const override { return nullptr; }

    // Gives the memory back; a failure is logged as a warning, never thrown.
    virtual ~AlignedMemoryBlock()
    {
        const Result freed = m_impl->free(m_base);
        if (!freed.isSuccess()) {
            logLine(LogLevel::Warning, "AlignedBlock: error while freeing: ", freed);
        }
    }

private:
    std::shared_ptr<Impl> m_impl;
    void* m_base;
    size_t m_size;
    size_t m_offset;
};

} // namespace QuorImageSdk::Platform
