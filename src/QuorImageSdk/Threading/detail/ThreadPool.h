#pragma once

#include "QuorImageSdk/Threading/ITaskExecutor.h"
#include "QuorImageSdk/Threading/detail/WorkerThread.h"

#include <memory>
#include <mutex>
#include <vector>

namespace QuorImageSdk::Threading {

// Worker threads on one shared queue, started on demand (at most one per enqueue) up to
// maxThreads and kept until the pool is destroyed. A worker the system refuses is not started: the
// workers that run take the task, and a pool with none refuses it with a failed Result. Destruction
// runs every queued task first; a task enqueued while the pool is being destroyed is refused (its
// future is Cancelled).
class ThreadPool final : public ITaskExecutor {
public:
    // maxThreads of 0 is taken as 1; `start` starts each worker's thread.
    explicit ThreadPool(uint32_t maxThreads, ThreadStarter start = startThread);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void destroy() override;
    // The smaller of maxThreads and the hardware thread count (at least 1), read at each call.
    uint32_t getConcurrency() const override;
    // Starts a worker when every running worker is needed for the tasks already queued and
    // fewer than maxThreads run, then queues the task. Fails, queueing nothing and leaving future
    // unchanged, when the pool has no worker and none can start.
    Result enqueue(SharedPtr<IHostAsyncTask> task, int32_t priority, SharedPtr<Platform::ITaskFuture>& future) override;
    // Has no effect: each worker keeps its own cancellation list, and a pool's task may be
    // taken by any of them.
    void cancel(int32_t taskId) override;

    size_t getWorkerCount() const;

private:
    std::shared_ptr<TaskQueue> m_queue;
    const uint32_t m_maxThreads;
    const ThreadStarter m_start;
    std::vector<std::unique_ptr<WorkerThread>> m_workers;
    bool m_closed = false; // set when destruction begins
    mutable std::mutex m_mutex;
};

// A new pool of at most threadCount workers; 0 means the hardware thread count, and at least
// one worker is always allowed.
SharedPtr<ITaskExecutor> createThreadPool(uint32_t threadCount);

} // namespace QuorImageSdk::Threading
