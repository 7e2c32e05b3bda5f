#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <vector>

namespace QuorImageSdkTransforms::Common {

// The device-side home of the look-up tables a renderer uploads once per configuration and
// reads on every frame. Shared through std::shared_ptr. The order of the virtual operations is
// fixed (destructors, then slot 2).
class ILutDevice {
public:
    virtual ~ILutDevice() = default;

    // Slot 2: copies the table in source (host memory, kept alive by the caller while the copy
    // may read it) into a device block on queue, asynchronously, and stores that block in
    // destination. dims are the table's dimensions in elements, innermost first. keepAlive is the
    // frame's keep-alive list: what is appended lives until the frame's future is done. Failures
    // are returned, never thrown.
    virtual QuorImageSdk::Result
    upload(QuorImageSdk::Platform::ICommandQueueProvider& queue,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> source,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& destination, const std::vector<size_t>& dims,
           std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) = 0;

protected:
    ILutDevice() = default;
    ILutDevice(const ILutDevice&) = default;
    ILutDevice& operator=(const ILutDevice&) = default;
};

} // namespace QuorImageSdkTransforms::Common
