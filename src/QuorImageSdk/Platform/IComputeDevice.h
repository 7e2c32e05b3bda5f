#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <cstdint>

namespace QuorImageSdk::Platform {

// The argument of IComputeDeviceTransfer::forwardQuery: an object whose operation 3 answers it.
class IForwardedQuery : public IInterfaceObject {
public:
    // Slot 2.
    virtual const Types::UUID& getPlatformId() const = 0;
    // Slot 3: the answer that forwardQuery hands back.
    virtual void* query() = 0;

protected:
    ~IForwardedQuery() = default;
};

// The asynchronous transfers of a device. Each checks its arguments, queues the work on the
// queue (which must be the device's own platform-specific provider) and returns without
// waiting. On success it writes a new future into future (what it held is not read); that
// future keeps the blocks alive until the work is done. On a refusal nothing is queued and
// future is unchanged. The order of the virtual operations is fixed (slots 0 to 5).
class IComputeDeviceTransfer : public IInterfaceObject {
public:
    // Slot 2: returns, unchanged, what the object's operation 3 returns.
    virtual void* forwardQuery(IForwardedQuery& object) = 0;
    // Slot 3: copies source->getSize() bytes to the start of target.
    virtual Result enqueueMemoryTransfer(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                         SharedPtr<IMemoryBlock> target, SharedPtr<ITaskFuture>& future) = 0;
    // Slot 4: copies height rows of widthBytes bytes; row i is read at
    // source + (sourceRow + i) x sourcePitch + sourceColumnBytes and written at
    // target + (targetRow + i) x targetPitch + targetColumnBytes.
    virtual Result enqueueMemoryTransfer2D(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                           SharedPtr<IMemoryBlock> target, size_t widthBytes, size_t height,
                                           size_t sourceRow, size_t sourceColumnBytes, size_t sourcePitch,
                                           size_t targetRow, size_t targetColumnBytes, size_t targetPitch,
                                           SharedPtr<ITaskFuture>& future) = 0;
    // Slot 5: sets every byte of target to value.
    virtual Result enqueueFillBuffer(ICommandQueueProvider& queue, SharedPtr<IMemoryBlock> target, uint8_t value,
                                     SharedPtr<ITaskFuture>& future) = 0;

protected:
    IComputeDeviceTransfer() = default;
    IComputeDeviceTransfer(const IComputeDeviceTransfer&) = default;
    IComputeDeviceTransfer& operator=(const IComputeDeviceTransfer&) = default;
    ~IComputeDeviceTransfer() = default;
};

// One device of a compute platform. Operations that hand out an object write it into the
// out-parameter on success, releasing what it held, and leave it unchanged on failure.
// The order of the virtual operations is fixed (slots 0 to 10).
class IComputeDevice : public IComputeDeviceTransfer {
public:
    // Slot 6.
    virtual const Types::UUID& getPlatformId() const = 0;
    // Slot 7: valid while the device lives.
    virtual const char* getName() const = 0;
    // Slot 8.
    virtual Result createCommandQueueProvider(SharedPtr<ICommandQueueProvider>& queue) = 0;
    // Slot 9: the plain allocator for cacheSize 0, else that allocator behind a block cache of
    // cacheSize bytes.
    virtual Result createMemoryAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>& allocator) = 0;
    // Slot 10: the same for page-locked host memory, on platforms that have it.
    virtual Result createPinnedHostMemoryAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>& allocator) = 0;

protected:
    IComputeDevice() = default;
    IComputeDevice(const IComputeDevice&) = default;
    IComputeDevice& operator=(const IComputeDevice&) = default;
    ~IComputeDevice() = default;
};

} // namespace QuorImageSdk::Platform
