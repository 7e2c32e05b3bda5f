#pragma once

#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/Types/Result.h"

#include <cstdint>

namespace QuorImageSdk::Threading {

// A piece of host-side work that a task executor runs on one of its threads.
// The order of the virtual operations is fixed (slots 0 to 3).
class IHostAsyncTask : public IInterfaceObject {
public:
    // Slot 2: the id that ITaskExecutor::cancel names.
    virtual int32_t getTaskId() const = 0;
    // Slot 3: runs the work. A failing Result, or anything thrown, fails the task's future.
    virtual Result execute() = 0;

protected:
    IHostAsyncTask() = default;
    IHostAsyncTask(const IHostAsyncTask&) = default;
    IHostAsyncTask& operator=(const IHostAsyncTask&) = default;
    ~IHostAsyncTask() = default;
};

} // namespace QuorImageSdk::Threading
