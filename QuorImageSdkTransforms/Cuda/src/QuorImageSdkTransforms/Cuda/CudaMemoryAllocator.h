#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda {

// Device memory of one CUDA device, as linear blocks or as pitched blocks of rows. Each
// allocation selects the device for its own duration. Nothing is thrown: a failure to read or
// select the device, or host memory refused for the block object, is returned as code 1
// "std::exception '<what>' occurred", with the out-parameters unchanged. Blocks report the CUDA
// platform and free themselves on their device, also after the allocator is gone.
class CudaMemoryAllocator final : public QuorImageSdk::Platform::IMemoryAllocator {
public:
    // The state every block shares: the device its memory lives on.
    class Impl : public std::enable_shared_from_this<Impl> {
    public:
        explicit Impl(int deviceIndex) noexcept
            : m_deviceIndex(deviceIndex)
        {
        }

        static const QuorImageSdk::Types::UUID& platformId();
        // Frees a block's memory on the block's device. Never throws: when the device cannot be
        // selected the memory is freed all the same and the failure reported as ResultCodeMemoryAccessError.
        QuorImageSdk::Result free(void* data) noexcept;
        int deviceIndex() const noexcept { return m_deviceIndex; }

    private:
        int m_deviceIndex;
    };

    explicit CudaMemoryAllocator(int deviceIndex);

    CudaMemoryAllocator(const CudaMemoryAllocator&) = delete;
    CudaMemoryAllocator& operator=(const CudaMemoryAllocator&) = delete;

    void destroy() override;
    const QuorImageSdk::Types::UUID& getPlatformId() const override;
    // ResultCodeMemoryAccessError "Couldn't allocate Cuda memory: <error name>" when the device has no memory.
    QuorImageSdk::Result allocate(uint64_t size,
                                  QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    // Alignment 0 or 1 is an allocate; any other gives ResultCodeOperationNotSupported without allocating.
    QuorImageSdk::Result allocateAligned(uint64_t size, uint64_t alignment,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    // Rows at the pitch the CUDA runtime chooses; the block holds height x pitch bytes. ResultCodeMemoryAccessError
    // "Couldn't allocate pitched Cuda memory: <error name>" on failure.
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
    ~CudaMemoryAllocator() = default;

    std::shared_ptr<Impl> m_impl;
};

} // namespace QuorImageSdkTransforms::Cuda
