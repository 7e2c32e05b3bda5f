#pragma once

#include "QuorImageSdk/Platform/ITaskFuture.h"

#include <condition_variable>
#include <mutex>

namespace QuorImageSdk::Threading {

// The future of a task queued on a worker thread or pool. Only the executor changes it; the
// ITaskFuture operations read it under its mutex and may be called from any thread.
class WorkerTaskFuture final : public Platform::ITaskFuture {
public:
    WorkerTaskFuture() = default;
    WorkerTaskFuture(const WorkerTaskFuture&) = delete;
    WorkerTaskFuture& operator=(const WorkerTaskFuture&) = delete;

    void destroy() override;
    Platform::TaskStatus getStatus() const override;
    Result getResult() const override;
    Platform::TaskStatus wait() override;

    // Executor side.
    // Ends the future as Cancelled and wakes its waiters.
    void cancel();
    // Moves a future that is not Cancelled to Running; false for a cancelled one.
    bool start();
    // Ends the future with the task's outcome: Done for success, Failed with the Result else.
    void finish(const Result& result);

private:
    ~WorkerTaskFuture() = default;

    void end(Platform::TaskStatus status, const Result& result);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Platform::TaskStatus m_status = Platform::TaskStatus::Queued;
    Result m_result;
};

} // namespace QuorImageSdk::Threading
