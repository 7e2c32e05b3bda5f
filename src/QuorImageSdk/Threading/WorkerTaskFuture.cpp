/*
 * Moves a future from Queued to Running and then to one of the end states Done, Failed or
 * Cancelled. Each change happens under one mutex and wakes every waiter, so wait returns as soon
 * as an end state is recorded.
 */
#include "QuorImageSdk/Threading/detail/WorkerTaskFuture.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

namespace QuorImageSdk::Threading {

using Platform::TaskStatus;

namespace {

bool isTerminal(TaskStatus status) noexcept
{
    return status == TaskStatus::Done || status == TaskStatus::Cancelled || status == TaskStatus::Failed;
}

} // namespace

void WorkerTaskFuture::destroy()
{
    delete this;
}

TaskStatus WorkerTaskFuture::getStatus() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

Result WorkerTaskFuture::getResult() const
{
    // The copy of a failure takes memory.
    return guardInterfaceCall([&] {
        std::lock_guard lock(m_mutex);
        return m_result;
    });
}

TaskStatus WorkerTaskFuture::wait()
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked again on each wakeup, so a spurious wakeup or a change that is not
    // an end state, such as Running, keeps the caller blocked.
    m_changed.wait(lock, [this] { return isTerminal(m_status); });
    return m_status;
}

void WorkerTaskFuture::cancel()
{
    end(TaskStatus::Cancelled, Result::success());
}

bool WorkerTaskFuture::start()
{
    std::lock_guard lock(m_mutex);
    // A future cancelled while it was still queued is refused here, and the worker then skips
    // running its task.
    if (m_status == TaskStatus::Cancelled) {
        return false;
    }
    m_status = TaskStatus::Running;
    return true;
}

void WorkerTaskFuture::finish(const Result& result)
{
    end(result.isSuccess() ? TaskStatus::Done : TaskStatus::Failed, result);
}

void WorkerTaskFuture::end(TaskStatus status, const Result& result)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_result = result;
    m_changed.notify_all();
}

} // namespace QuorImageSdk::Threading
