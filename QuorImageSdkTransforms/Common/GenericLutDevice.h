#pragma once

#include "QuorImageSdk/Platform/IComputeDevice.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdkTransforms/Common/ILutDevice.h"

namespace QuorImageSdkTransforms::Common {

// Uploads tables as plain device memory of any platform: a block from the device allocator and
// an asynchronous copy through the device's transfers, whose future goes to the frame's
// keep-alive list and keeps both blocks alive until the copy is done.
class GenericLutDevice final : public ILutDevice {
public:
    GenericLutDevice(QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> device,
                     QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> deviceAllocator) noexcept;

    // The failure of the allocation or of the copy, unchanged; destination and keepAlive are then
    // left as they were. dims are not looked at: the whole source is copied.
    QuorImageSdk::Result
    upload(QuorImageSdk::Platform::ICommandQueueProvider& queue,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> source,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& destination, const std::vector<size_t>& dims,
           std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) override;

private:
    // Released in reverse order: the allocator first, then the device.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> m_device;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_deviceAllocator;
};

} // namespace QuorImageSdkTransforms::Common
