#pragma once

#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Threading/IHostAsyncTask.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Threading {

// Runs host tasks on its own threads and reports their completion through task futures.
// The order of the virtual operations is fixed (slots 0 to 4).
class ITaskExecutor : public IInterfaceObject {
public:
    // Slot 2: how many tasks can run at the same time.
    virtual uint32_t getConcurrency() const = 0;
    // Slot 3: takes a reference to the task and writes a new future (Queued) into future,
    // releasing what it held; among queued tasks a larger priority runs first.
    virtual Result enqueue(SharedPtr<IHostAsyncTask> task, int32_t priority,
                           SharedPtr<Platform::ITaskFuture>& future) = 0;
    // Slot 4: asks that a task with this id is not run if it has not started yet.
    virtual void cancel(int32_t taskId) = 0;

protected:
    ITaskExecutor() = default;
    ITaskExecutor(const ITaskExecutor&) = default;
    ITaskExecutor& operator=(const ITaskExecutor&) = default;
    ~ITaskExecutor() = default;
};

} // namespace QuorImageSdk::Threading
