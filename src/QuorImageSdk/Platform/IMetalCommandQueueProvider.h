#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"

namespace QuorImageSdk::Platform {

// A command queue of the Metal platform, which this SDK reaches only through the native values
// that the queue hands out. The order of the virtual operations is fixed (slots 0 to 4).
class IMetalCommandQueueProvider : public ICommandQueueProvider {
public:
    // "e90aede1-9cb0-4142-94cb-44eb2a9f9f21".
    static const Types::UUID& interfaceId();

    // Slot 3: the native command queue.
    virtual void* getNativeCommandQueue() const = 0;
    // Slot 4: the native device context, from which a device of the platform is made.
    virtual void* getNativeDeviceContext() const = 0;

protected:
    IMetalCommandQueueProvider() = default;
    IMetalCommandQueueProvider(const IMetalCommandQueueProvider&) = default;
    IMetalCommandQueueProvider& operator=(const IMetalCommandQueueProvider&) = default;
    ~IMetalCommandQueueProvider() = default;
};

} // namespace QuorImageSdk::Platform
