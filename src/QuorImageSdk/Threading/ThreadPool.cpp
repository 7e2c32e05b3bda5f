#include "QuorImageSdk/Threading/detail/ThreadPool.h"

#include "QuorImageSdk/Threading/detail/HardwareThreads.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <algorithm>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace QuorImageSdk::Threading {

namespace {

Result noWorker(const char* reason)
{
    const std::string message = std::string("Cannot start a thread to run the task (") + reason + ").";
    return Result(ResultCodeUnknownError, message.c_str());
}

} // namespace

ThreadPool::ThreadPool(uint32_t maxThreads, ThreadStarter start)
    : m_queue(std::make_shared<TaskQueue>())
    , m_maxThreads(std::max(maxThreads, 1u))
    , m_start(std::move(start))
{
}

// The queue closes and the workers leave the pool under its lock, so a task that enqueues meanwhile
// starts no worker and has its task refused. The workers are then ended outside the lock: each runs
// what is still queued, so every queued task has run when the last one is gone. A worker that runs
// this destructor itself (its task dropped the last reference to the pool) cannot wait for itself:
// it ends and deletes itself after that task.
ThreadPool::~ThreadPool()
{
    std::vector<std::unique_ptr<WorkerThread>> workers;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue->close();
        workers.swap(m_workers);
    }
    for (std::unique_ptr<WorkerThread>& worker : workers) {
        worker.release()->destroy();
    }
}

void ThreadPool::destroy()
{
    delete this;
}

uint32_t ThreadPool::getConcurrency() const
{
    return std::min(m_maxThreads, std::max(std::thread::hardware_concurrency(), 1u));
}

Result ThreadPool::enqueue(SharedPtr<IHostAsyncTask> task, int32_t priority, SharedPtr<Platform::ITaskFuture>& future)
{
    return guardInterfaceCall([&] {
        {
            std::lock_guard lock(m_mutex);
            if (!m_closed && m_workers.size() < m_maxThreads) {
                const auto idle = std::count_if(m_workers.begin(), m_workers.end(),
                                                [](const std::unique_ptr<WorkerThread>& w) { return w->isIdle(); });
                // Counted before the new task is added: the first task starts a worker, a task
                // that finds an idle worker and an empty queue starts none.
                if (m_queue->size() >= static_cast<size_t>(idle)) {
                    try {
                        // Room first: a worker destroyed on a failed append would close the queue.
                        m_workers.reserve(m_workers.size() + 1);
                        m_workers.push_back(std::make_unique<WorkerThread>(m_queue, m_start));
                    } catch (const std::system_error& refused) {
                        // The workers that run take the task later; with none, nothing would run it.
                        if (m_workers.empty()) {
                            return noWorker(refused.what());
                        }
                    } catch (const std::bad_alloc&) {
                        if (m_workers.empty()) {
                            return noWorker("not enough memory");
                        }
                    }
                }
            }
        }
        return enqueueOnQueue(*m_queue, std::move(task), priority, future);
    });
}

void ThreadPool::cancel(int32_t) {}

size_t ThreadPool::getWorkerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_workers.size();
}

SharedPtr<ITaskExecutor> createThreadPool(uint32_t threadCount)
{
    return SharedPtr<ITaskExecutor>(new ThreadPool(threadCount != 0 ? threadCount : hardwareThreadCount()));
}

} // namespace QuorImageSdk::Threading
