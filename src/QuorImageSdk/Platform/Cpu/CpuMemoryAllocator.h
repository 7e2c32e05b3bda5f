#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"

#include <memory>

namespace QuorImageSdk::Platform::Cpu {

// Ordinary process memory. Alignments up to 16 cost nothing; a larger alignment asks for
// alignment - 1 bytes more. The pitched forms report pitch = width and offset 0.
class CpuMemoryAllocator final : public IMemoryAllocator {
public:
    // The state every block shares, so that blocks may outlive the allocator.
    class Impl : public std::enable_shared_from_this<Impl> {
    public:
        // Gives a block's memory back; always succeeds.
        Result free(void* base) noexcept;
    };

    CpuMemoryAllocator();

    CpuMemoryAllocator(const CpuMemoryAllocator&) = delete;
    CpuMemoryAllocator& operator=(const CpuMemoryAllocator&) = delete;

    void destroy() override;
    const Types::UUID& getPlatformId() const override;
    Result allocate(uint64_t size, SharedPtr<IMemoryBlock>& block) override;
    // ResultCodeInvalidArgument for an alignment that is not a power of two (0 counts as 1),
    // ResultCodeMemoryAccessError when the memory cannot be had, also when the request does not fit
    // in 64 bits.
    Result allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block) override;
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                           SharedPtr<IMemoryBlock>& block) override;
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                           SharedPtr<IMemoryBlock>& block) override;
    // Always ResultCodeUnknownError: blocks are freed by releasing them.
    Result free() override;
    // Nothing is held: success.
    Result clearCache() override;

private:
    ~CpuMemoryAllocator() = default;

    std::shared_ptr<Impl> m_impl;
};

} // namespace QuorImageSdk::Platform::Cpu
