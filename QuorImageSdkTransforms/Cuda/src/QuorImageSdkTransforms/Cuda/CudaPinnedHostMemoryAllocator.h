#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda {

// Page-locked host memory that every CUDA device can copy from and to asynchronously; it
// stages host data for uploads. Blocks report the CPU platform and may outlive the allocator.
// Alignments up to 16 cost nothing; a larger one asks for alignment - 1 bytes more.
class CudaPinnedHostMemoryAllocator final : public QuorImageSdk::Platform::IMemoryAllocator {
public:
    // The state every block shares.
    class Impl : public std::enable_shared_from_this<Impl> {
    public:
        // ResultCodeMemoryAccessError "Error freeing Cuda host memory: <error name>" when the runtime refuses.
        QuorImageSdk::Result free(void* base) noexcept;
    };

    CudaPinnedHostMemoryAllocator();

    CudaPinnedHostMemoryAllocator(const CudaPinnedHostMemoryAllocator&) = delete;
    CudaPinnedHostMemoryAllocator& operator=(const CudaPinnedHostMemoryAllocator&) = delete;

    void destroy() override;
    const QuorImageSdk::Types::UUID& getPlatformId() const override;
    QuorImageSdk::Result allocate(uint64_t size,
                                  QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    // ResultCodeInvalidArgument for an alignment that is not a power of two (0 counts as 1);
    // ResultCodeMemoryAccessError "Couldn't allocate Cuda host memory of size <size>: <error name>"
    // when the memory cannot be had, also when size plus the alignment slack does not fit in 64
    // bits.
    QuorImageSdk::Result allocateAligned(uint64_t size, uint64_t alignment,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    // pitch = widthBytes; ResultCodeMemoryAccessError also when widthBytes x height does not fit in 64 bits.
    QuorImageSdk::Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    // As above, with offset 0.
    QuorImageSdk::Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    // Always ResultCodeUnknownError: blocks are freed by releasing them.
    QuorImageSdk::Result free() override;
    // Nothing is held: success.
    QuorImageSdk::Result clearCache() override;

private:
    ~CudaPinnedHostMemoryAllocator() = default;

    std::shared_ptr<Impl> m_impl;
};

} // namespace QuorImageSdkTransforms::Cuda
