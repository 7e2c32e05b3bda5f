/*
 * Implements upload for any platform: it allocates a device block the size of the source, enqueues
 * a transfer into it, and returns each failure as a Result rather than throwing.
 */
#include "QuorImageSdkTransforms/Common/GenericLutDevice.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <utility>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;

GenericLutDevice::GenericLutDevice(SharedPtr<QuorImageSdk::Platform::IComputeDevice> device,
                                   SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> deviceAllocator) noexcept
    : m_device(std::move(device))
    , m_deviceAllocator(std::move(deviceAllocator))
{
}

Result GenericLutDevice::upload(QuorImageSdk::Platform::ICommandQueueProvider& queue, SharedPtr<IMemoryBlock> source,
                                SharedPtr<IMemoryBlock>& destination, const std::vector<size_t>&,
                                std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        if (!source) {
            return Result(QuorImageSdk::ResultCodeInvalidArgument, "The source block must not be null.");
        }
        SharedPtr<IMemoryBlock> uploaded;
        // The block is sized in bytes from the whole source, because dims are not used.
        const Result allocated = m_deviceAllocator->allocate(source->getSize(), uploaded);
        if (!allocated.isSuccess()) {
            return allocated;
        }
        SharedPtr<QuorImageSdk::Platform::ITaskFuture> future;
        // The source handle is moved into the transfer. uploaded and future are used only after
        // this call succeeds.
        const Result copied = m_device->enqueueMemoryTransfer(queue, std::move(source), uploaded, future);
        if (!copied.isSuccess()) {
            return copied;
        }
        // The slot is made before anything is handed out, so that nothing is left half done.
        keepAlive.reserve(keepAlive.size() + 1);
        // With the slot already reserved, this push_back does not reallocate, and destination is
        // written only after it.
        keepAlive.push_back(std::move(future));
        destination = std::move(uploaded);
        return Result::success();
    });
}

} // namespace QuorImageSdkTransforms::Common
