#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdkTransforms/Common/GenericLutDevice.h"
#include "QuorImageSdkTransforms/Common/ILutDevice.h"

#include <cstddef>
#include <memory>

namespace QuorImageSdkTransforms::Cuda {

// Uploads tables as plain device memory of the queue's CUDA device, read by kernels through the
// pointer that the destination's data() gives. It also offers the pinned-host allocator in
// which renderers stage their tables.
class CudaBufferLutDevice final : public Common::ILutDevice {
public:
    // Both allocators get cacheSize (0: no block cache). Throws ResultCodeInvalidArgument "Invalid
    // 'processingQueueProvider' type." for a queue that is not a CUDA queue, and the failure of
    // an allocator's creation; nothing is left behind then.
    CudaBufferLutDevice(QuorImageSdk::Platform::ICommandQueueProvider& queue, size_t cacheSize);
    ~CudaBufferLutDevice() override;

    CudaBufferLutDevice(const CudaBufferLutDevice&) = delete;
    CudaBufferLutDevice& operator=(const CudaBufferLutDevice&) = delete;

    // A device block of the source's size and an asynchronous copy of the whole source on the
    // queue's stream; the copy's future is appended to keepAlive and keeps source and destination
    // alive until the copy is done.
    QuorImageSdk::Result
    upload(QuorImageSdk::Platform::ICommandQueueProvider& queue,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> source,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& destination, const std::vector<size_t>& dims,
           std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) override;

    // The pinned-host allocator for staging tables; this device keeps it alive.
    QuorImageSdk::Platform::IMemoryAllocator* getHostAllocator() const noexcept { return m_hostAllocator.get(); }
    int getDeviceIndex() const noexcept { return m_deviceIndex; }

private:
    // Released in reverse order: the uploader first, then the host allocator.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_hostAllocator;
    std::unique_ptr<Common::GenericLutDevice> m_impl;
    int m_deviceIndex;
};

} // namespace QuorImageSdkTransforms::Cuda
