#pragma once

#include "QuorImageSdk/Platform/IComputeDevice.h"

#include <string>

namespace QuorImageSdk::Platform::Cpu {

// The host CPU as a device: its transfers and fills run as host tasks on the task executor of
// a CPU command queue, each at priority 0, and report through a future that keeps the blocks
// alive until the work is done.
class CpuComputeDevice final : public IComputeDevice {
public:
    // Named "Host CPU (<hardware threads> threads)".
    CpuComputeDevice();

    CpuComputeDevice(const CpuComputeDevice&) = delete;
    CpuComputeDevice& operator=(const CpuComputeDevice&) = delete;

    void destroy() override;
    void* forwardQuery(IForwardedQuery& object) override;
    // Refused with ResultCodeInvalidArgument for a queue that is not a CPU queue, a target smaller than the source
    // or a block that is not CPU memory.
    Result enqueueMemoryTransfer(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                 SharedPtr<IMemoryBlock> target, SharedPtr<ITaskFuture>& future) override;
    // Refused with ResultCodeInvalidArgument for a queue that is not a CPU queue, a block that is not CPU memory, a
    // row wider than a pitch, a column offset plus the row width beyond a pitch, or rows that
    // reach past the end of a block.
    Result enqueueMemoryTransfer2D(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                   SharedPtr<IMemoryBlock> target, size_t widthBytes, size_t height, size_t sourceRow,
                                   size_t sourceColumnBytes, size_t sourcePitch, size_t targetRow,
                                   size_t targetColumnBytes, size_t targetPitch,
                                   SharedPtr<ITaskFuture>& future) override;
    // Refused with ResultCodeInvalidArgument for a queue that is not a CPU queue or a block that is not CPU memory.
    Result enqueueFillBuffer(ICommandQueueProvider& queue, SharedPtr<IMemoryBlock> target, uint8_t value,
                             SharedPtr<ITaskFuture>& future) override;
    const Types::UUID& getPlatformId() const override;
    const char* getName() const override;
    // A CPU queue on a new thread pool of up to the hardware thread count.
    Result createCommandQueueProvider(SharedPtr<ICommandQueueProvider>& queue) override;
    Result createMemoryAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>& allocator) override;
    // Always ResultCodeUnknownError: the CPU has no page-locked memory of its own.
    Result createPinnedHostMemoryAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>& allocator) override;

private:
    ~CpuComputeDevice() = default;

    std::string m_name;
};

} // namespace QuorImageSdk::Platform::Cpu
