#pragma once

#include "QuorImageSdk/Threading/ITaskExecutor.h"
#include "QuorImageSdk/Threading/detail/ConcurrentQueue.h"
#include "QuorImageSdk/Threading/detail/TasksQueueEntry.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace QuorImageSdk::Threading {

using TaskQueue = ConcurrentQueue<TasksQueueEntry>;

// Starts the thread of a worker; throws std::system_error, as std::thread does, when the system
// refuses a thread. Tests pass one that refuses.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;
std::thread startThread(std::function<void()> body);

// One thread that runs the tasks of a queue, largest priority first. The queue is its own or
// shared with the other workers of a pool. Destruction closes the queue, runs every task still
// queued and joins the thread.
class WorkerThread final : public ITaskExecutor {
public:
    // A worker with a queue of its own. Throws what `start` throws when the thread cannot start.
    explicit WorkerThread(const ThreadStarter& start = startThread);
    // A worker on a (shared) queue.
    explicit WorkerThread(std::shared_ptr<TaskQueue> queue, const ThreadStarter& start = startThread);
    ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Deletes the worker. Called from the worker's own thread (a task dropping the last reference
    // to the worker or to its pool), it closes the queue and leaves the thread to finish the tasks
    // still queued and delete the worker.
    void destroy() override;
    // 1.
    uint32_t getConcurrency() const override;
    // Queues the task on the worker's queue; starts no thread. A closed queue refuses it and
    // the future handed out is Cancelled.
    Result enqueue(SharedPtr<IHostAsyncTask> task, int32_t priority, SharedPtr<Platform::ITaskFuture>& future) override;
    // The next task taken with this id is not run and its future ends Cancelled; each call
    // cancels one such task.
    void cancel(int32_t taskId) override;

    // Whether no task is running on the worker now.
    bool isIdle() const;
    // Ends the worker after the running task (whose future reads Cancelled until the task
    // returns). A worker with its own queue closes it; the tasks still queued there are not
    // run and their futures end Cancelled when the worker is destroyed.
    void stop();
    // Pops the next entry from the worker's queue (waiting like the queue's pop) while holding
    // the worker's mutex.
    bool popNextEntry(TasksQueueEntry& entry);

private:
    void runThenRelease();
    void run();
    bool consumeCancelledId(int32_t taskId);

    mutable std::mutex m_mutex;
    std::shared_ptr<TaskQueue> m_queue;
    std::vector<int32_t> m_cancelledTaskIds; // sorted, duplicates kept
    bool m_ownsQueue;
    bool m_stopRequested = false;
    bool m_deletedByOwnThread = false; // touched only by the worker's thread
    WorkerTaskFuture* m_currentFuture = nullptr;
    std::thread m_thread;
};

// Runs a task and turns its outcome into the Result its future records: a returned Result as
// is, a thrown Result unchanged, a standard exception as ResultCodeUnknownError with its text, anything else as
// ResultCodeUnknownException naming the task id.
Result executeTask(IHostAsyncTask& task, int32_t taskId) noexcept;

// Queues a task on a queue and hands out its new future; a refused task's future is Cancelled.
Result enqueueOnQueue(TaskQueue& queue, SharedPtr<IHostAsyncTask>&& task, int32_t priority,
                      SharedPtr<Platform::ITaskFuture>& future);

} // namespace QuorImageSdk::Threading
