// Device 0 of the CUDA platform as a host uses it through the SDK: one command queue, a device
// allocator, and the CPU platform's allocator for the host side of the transfers.
#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IComputeDevice.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Transform/IAsyncSample.h"

#include <cstdint>
#include <vector>

namespace Road {

class CudaSession {
public:
    // Throws a Result when the SDK offers no CUDA device.
    CudaSession();

    QuorImageSdk::Platform::ICommandQueueProvider& queue() { return *m_queue; }
    QuorImageSdk::Platform::IMemoryAllocator& deviceAllocator() { return *m_deviceAllocator; }

    // A device block holding the bytes, once the copy has completed.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> upload(const std::vector<uint8_t>& bytes);
    // The whole buffer of a sample, read back once the sample's future has completed; throws a Result
    // when it fails, also when the bytes cannot be held in memory.
    std::vector<uint8_t> download(const QuorImageSdk::Transform::IAsyncSample& sample);

private:
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> m_device;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> m_queue;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_deviceAllocator;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_hostAllocator;
};

// Waits for a future (an empty one is complete) and throws its Result unless it is done.
void waitFor(const QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future);

// Throws a failed Result.
void check(const QuorImageSdk::Result& result);

} // namespace Road
