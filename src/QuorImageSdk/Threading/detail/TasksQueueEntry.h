#pragma once

#include "QuorImageSdk/Threading/IHostAsyncTask.h"
#include "QuorImageSdk/Threading/detail/WorkerTaskFuture.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Threading {

// A queued task with the future handed to the caller of enqueue.
struct TasksQueueEntry {
    SharedPtr<WorkerTaskFuture> future;
    SharedPtr<IHostAsyncTask> task;
    int32_t priority = 0;

    // Larger priorities run first; nothing else is compared.
    friend bool operator<(const TasksQueueEntry& a, const TasksQueueEntry& b) noexcept
    {
        return a.priority < b.priority;
    }
};

} // namespace QuorImageSdk::Threading
