#pragma once

#include "QuorImageSdk/Platform/IComputeDevice.h"

#include <cuda_runtime.h>

namespace QuorImageSdkTransforms::Cuda {

// One CUDA device, named by its index: a small descriptor holding no CUDA resource, created
// wherever one is needed. Queues and allocators made by it do not refer to it. Its transfers
// issue their work on the queue's stream without changing the calling thread's current device
// and hand out a future that keeps the blocks alive until the GPU is done with them.
class CudaComputeDevice final : public QuorImageSdk::Platform::IComputeDevice {
public:
    // Never fails: a failed property query is logged and leaves an empty name.
    explicit CudaComputeDevice(int deviceIndex);

    CudaComputeDevice(const CudaComputeDevice&) = delete;
    CudaComputeDevice& operator=(const CudaComputeDevice&) = delete;

    void destroy() override;
    void* forwardQuery(QuorImageSdk::Platform::IForwardedQuery& object) override;
    // ResultCodeInvalidArgument for a queue that is not a CUDA queue, a null block, a target smaller than the
    // source or two blocks of which neither is CUDA memory; ResultCodeUnknownError when the copy cannot be issued.
    QuorImageSdk::Result
    enqueueMemoryTransfer(QuorImageSdk::Platform::ICommandQueueProvider& queue,
                          QuorImageSdk::SharedPtr<const QuorImageSdk::Platform::IMemoryBlock> source,
                          QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> target,
                          QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future) override;
    // ResultCodeInvalidArgument for a queue that is not a CUDA queue, a null block, two blocks of which neither is
    // CUDA memory, a row wider than a pitch, a column offset plus the row width beyond a pitch, or
    // rows that reach past the end of a block; ResultCodeUnknownError when the copy cannot be issued.
    QuorImageSdk::Result
    enqueueMemoryTransfer2D(QuorImageSdk::Platform::ICommandQueueProvider& queue,
                            QuorImageSdk::SharedPtr<const QuorImageSdk::Platform::IMemoryBlock> source,
                            QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> target, size_t widthBytes,
                            size_t height, size_t sourceRow, size_t sourceColumnBytes, size_t sourcePitch,
                            size_t targetRow, size_t targetColumnBytes, size_t targetPitch,
                            QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future) override;
    // ResultCodeInvalidArgument for a queue that is not a CUDA queue or a block that is not CUDA
    // memory; ResultCodeUnknownError when the fill cannot be issued.
    QuorImageSdk::Result
    enqueueFillBuffer(QuorImageSdk::Platform::ICommandQueueProvider& queue,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> target, uint8_t value,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future) override;
    const QuorImageSdk::Types::UUID& getPlatformId() const override;
    const char* getName() const override;
    // A new stream on this device, leaving the thread's current device as it was.
    // ResultCodeUnknownError "Error creating cuda stream: <error name>". Like every operation here,
    // it throws nothing: a device that cannot be read or selected, or host memory refused, is
    // returned as code 1 "std::exception '<what>' occurred", with the out-parameter unchanged.
    QuorImageSdk::Result
    createCommandQueueProvider(QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider>& queue) override;
    // Device memory of this device, behind a block cache of cacheSize bytes unless it is 0.
    QuorImageSdk::Result
    createMemoryAllocator(size_t cacheSize,
                          QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator>& allocator) override;
    // Pinned host memory usable from every device, behind a block cache unless cacheSize is 0.
    QuorImageSdk::Result createPinnedHostMemoryAllocator(
        size_t cacheSize, QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator>& allocator) override;

    int getDeviceIndex() const noexcept { return m_deviceIndex; }

private:
    ~CudaComputeDevice() = default;

    int m_deviceIndex;
    cudaDeviceProp m_properties{};
};

} // namespace QuorImageSdkTransforms::Cuda
