#pragma once

#include "QuorImageSdk/Types/IInterfaceObject.h"

namespace QuorImageSdk::Platform {

// A command queue of one platform. getInterfaceId answers the identifier of the provider's
// platform-specific interface, through which the queue's work target (a task executor, a
// stream, ...) is reached. The order of the virtual operations is fixed (slots 0 to 2; the
// platform-specific interfaces continue at slot 3).
class ICommandQueueProvider : public IInterfaceObject {
public:
    // Slot 2: the platform of the queue.
    virtual const Types::UUID& getPlatformId() const = 0;

protected:
    ICommandQueueProvider() = default;
    ICommandQueueProvider(const ICommandQueueProvider&) = default;
    ICommandQueueProvider& operator=(const ICommandQueueProvider&) = default;
    ~ICommandQueueProvider() = default;
};

} // namespace QuorImageSdk::Platform
