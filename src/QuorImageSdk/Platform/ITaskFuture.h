#pragma once

#include "QuorImageSdk/Platform/TaskStatus.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/Types/Result.h"

namespace QuorImageSdk::Platform {

// The completion of asynchronous work (a copy, a fill, a kernel run, a host task). Only the
// executor that owns the work changes the status; the operations here only read it and are
// safe to call from several threads at once and concurrently with the completion.
// The order of the virtual operations is fixed (slots 0 to 4).
class ITaskFuture : public IInterfaceObject {
public:
    // Slot 2: the current status, without waiting.
    virtual TaskStatus getStatus() const = 0;
    // Slot 3: success unless the work failed; then the failure. A Failed status always comes
    // with a failing Result.
    virtual Result getResult() const = 0;
    // Slot 4: blocks until the status is terminal and returns it; may be called any number of
    // times, from several threads at once.
    virtual TaskStatus wait() = 0;

protected:
    ITaskFuture() = default;
    ITaskFuture(const ITaskFuture&) = default;
    ITaskFuture& operator=(const ITaskFuture&) = default;
    ~ITaskFuture() = default;
};

} // namespace QuorImageSdk::Platform
