/*
 * Runs queued tasks on one thread. enqueueOnQueue pairs each task with a fresh future and pushes
 * both. run pops each entry, checks the worker's cancellation list, starts the future, runs the
 * task without the worker's mutex and finishes the future with the outcome. destroy and
 * runThenRelease let the worker be released from its own thread; that thread then deletes the
 * worker once the queue is drained.
 */
#include "QuorImageSdk/Threading/detail/WorkerThread.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace QuorImageSdk::Threading {

Result executeTask(IHostAsyncTask& task, int32_t taskId) noexcept
{
    try {
        // The outer try catches what the handlers themselves throw, such as the allocation for the
        // message. Because the function is noexcept, anything that escaped would end the program.
        try {
            return task.execute();
        } catch (const Result& thrown) {
            return thrown;
        } catch (const std::exception& exception) {
            return Result(ResultCodeUnknownError, exception.what());
        } catch (...) {
            const std::string message =
                "Unknown exception caught executing the task with ID '" + std::to_string(taskId) + "'.";
            return Result(ResultCodeUnknownException, message.c_str());
        }
    } catch (...) {
        // The failure could not even be recorded (no memory for its message).
        return Result(ResultCodeUnknownException, "Unknown exception caught executing a task.");
    }
}

Result enqueueOnQueue(TaskQueue& queue, SharedPtr<IHostAsyncTask>&& task, int32_t priority,
                      SharedPtr<Platform::ITaskFuture>& future)
{
    SharedPtr<WorkerTaskFuture> created(new WorkerTaskFuture());
    if (!queue.push(TasksQueueEntry{created, std::move(task), priority})) {
        // A closed queue drops the entry. Cancelling the future lets anyone waiting on it return,
        // and the caller still gets a future and a success Result.
        created->cancel();
    }
    future = std::move(created);
    return Result::success();
}

std::thread startThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

WorkerThread::WorkerThread(const ThreadStarter& start)
    : m_queue(std::make_shared<TaskQueue>())
    , m_ownsQueue(true)
{
    m_thread = start([this] { runThenRelease(); });
}

WorkerThread::WorkerThread(std::shared_ptr<TaskQueue> queue, const ThreadStarter& start)
    : m_queue(std::move(queue))
    , m_ownsQueue(false)
{
    m_thread = start([this] { runThenRelease(); });
}

WorkerThread::~WorkerThread()
{
    // Closing makes pop return false once the queue is empty, which ends run and lets join return.
    // For a shared queue, this also ends the other workers' loops.
    m_queue->close();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // A stopped worker leaves the tasks of its own queue unrun: settle their futures so that
    // nobody waits for them forever.
    if (m_ownsQueue) {
        TasksQueueEntry left;
        while (m_queue->pop(left)) {
            left.future->cancel();
        }
    }
}

void WorkerThread::destroy()
{
    // From another thread, the destructor can join the worker's thread normally.
    if (std::this_thread::get_id() != m_thread.get_id()) {
        delete this;
        return;
    }
    // One of the worker's own tasks let go of it: the thread cannot wait for itself. It is left to
    // run what is still queued and then delete the worker.
    m_queue->close();
    // Detached, the std::thread can be destroyed by the delete in runThenRelease without ending
    // the program. The flag set next is read on this same thread after run returns.
    m_thread.detach();
    m_deletedByOwnThread = true;
}

uint32_t WorkerThread::getConcurrency() const
{
    return 1;
}

Result WorkerThread::enqueue(SharedPtr<IHostAsyncTask> task, int32_t priority, SharedPtr<Platform::ITaskFuture>& future)
{
    return guardInterfaceCall([&] { return enqueueOnQueue(*m_queue, std::move(task), priority, future); });
}

void WorkerThread::cancel(int32_t taskId)
{
    std::lock_guard lock(m_mutex);
    // Insertion keeps the list sorted for the binary search in consumeCancelledId. For example,
    // {3, 7} with cancel(5) becomes {3, 5, 7}, and cancelling the same id twice cancels two tasks
    // with that id.
    m_cancelledTaskIds.insert(std::lower_bound(m_cancelledTaskIds.begin(), m_cancelledTaskIds.end(), taskId), taskId);
}

bool WorkerThread::isIdle() const
{
    std::lock_guard lock(m_mutex);
    return m_currentFuture == nullptr;
}

void WorkerThread::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    if (m_ownsQueue) {
        m_queue->close();
    }
    if (m_currentFuture) {
        m_currentFuture->cancel();
    }
}

bool WorkerThread::popNextEntry(TasksQueueEntry& entry)
{
    std::lock_guard lock(m_mutex);
    return m_queue->pop(entry);
}

bool WorkerThread::consumeCancelledId(int32_t taskId)
{
    // Called by run with m_mutex held. It erases one occurrence only, so each cancel call consumes
    // one task.
    const auto found = std::lower_bound(m_cancelledTaskIds.begin(), m_cancelledTaskIds.end(), taskId);
    if (found == m_cancelledTaskIds.end() || *found != taskId) {
        return false;
    }
    m_cancelledTaskIds.erase(found);
    return true;
}

void WorkerThread::runThenRelease()
{
    run();
    if (m_deletedByOwnThread) {
        delete this;
    }
}

void WorkerThread::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopRequested) {
        TasksQueueEntry entry;
        // The mutex is released while pop waits, so cancel, stop and isIdle never block behind an
        // empty queue.
        lock.unlock();
        const bool taken = m_queue->pop(entry);
        lock.lock();
        if (!taken) {
            break;
        }
        const int32_t taskId = entry.task->getTaskId();
        if (consumeCancelledId(taskId)) {
            entry.future->cancel();
        } else if (entry.future->start()) {
            // The future is recorded under the mutex so that isIdle and stop can see it. The task
            // then runs unlocked, so it may call cancel or stop on this worker.
            m_currentFuture = entry.future.get();
            lock.unlock();
            const Result result = executeTask(*entry.task, taskId);
            lock.lock();
            entry.future->finish(result);
            m_currentFuture = nullptr;
        }
        // The entry's task and future are released without the worker's mutex.
        lock.unlock();
        entry = TasksQueueEntry();
        lock.lock();
    }
}

} // namespace QuorImageSdk::Threading
