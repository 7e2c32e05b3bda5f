#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"

#include <vector>

namespace QuorImageSdkTransforms::Common {

// Records every block a renderer obtains through it during one frame push, so that the frame's
// future can keep them alive until the GPU work is done. Lives on the stack of the push; the
// wrapped allocator is borrowed.
class MemoryAllocatorWrapper final : public QuorImageSdk::Platform::IMemoryAllocator {
public:
    explicit MemoryAllocatorWrapper(QuorImageSdk::Platform::IMemoryAllocator& allocator) noexcept;
    ~MemoryAllocatorWrapper() = default;

    MemoryAllocatorWrapper(const MemoryAllocatorWrapper&) = delete;
    MemoryAllocatorWrapper& operator=(const MemoryAllocatorWrapper&) = delete;

    // Only for a wrapper made with new: releases the recorded blocks and deletes it.
    void destroy() override;
    const QuorImageSdk::Types::UUID& getPlatformId() const override;
    // The four allocations forward and record the block when they succeed.
    QuorImageSdk::Result allocate(uint64_t size,
                                  QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    QuorImageSdk::Result allocateAligned(uint64_t size, uint64_t alignment,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    QuorImageSdk::Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    QuorImageSdk::Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    // A renderer never frees or clears the caller's allocator: both throw ResultCodeUnknownError.
    QuorImageSdk::Result free() override;
    QuorImageSdk::Result clearCache() override;

    // Moves the recorded blocks out, in allocation order; the record is empty afterwards.
    std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>> takeRecordedBlocks() noexcept;

private:
    QuorImageSdk::Result record(const QuorImageSdk::Result& result,
                                const QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block);

    QuorImageSdk::Platform::IMemoryAllocator& m_allocator;
    std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>> m_blocks;
};

} // namespace QuorImageSdkTransforms::Common
