/*
 * Tests ThreadPool, WorkerThread and the Cpu command queue provider through their task futures.
 * Gate blocks tasks inside execution and counts how many have started, so a test can fill workers,
 * queue tasks behind them and then release them; RunLog records the order tasks ran in. The
 * enqueue helpers wrap a callable in a host lambda task with an id and priority and expect the
 * executor to accept it. The tests cover worker counts, workers the system refuses, shutdown with
 * queued or new tasks, an executor dropped by its own task, priority order, cancellation by id,
 * how task outcomes map to status and Result, and stop.
 */
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Threading/CpuCommandQueueProvider.h"
#include "QuorImageSdk/Threading/HostLambdaTask.h"
#include "QuorImageSdk/Threading/detail/ThreadPool.h"
#include "QuorImageSdk/Threading/detail/WorkerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace QuorImageSdk::Threading {
namespace {

using Platform::ITaskFuture;
using Platform::TaskStatus;

// Holds the tasks that wait on it until it is opened, and counts the tasks that have started.
class Gate {
public:
    void enter()
    {
        // Counts the task as entered and notifies before blocking, so waitForEntered can see it;
        // once open is called, every enter passes straight through, because the gate never closes
        // again.
        std::unique_lock lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitForEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        // Waits for at least count entries, so a waiter that comes late is not stuck.
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

// The order in which tasks ran.
class RunLog {
public:
    void add(int value)
    {
        std::lock_guard lock(m_mutex);
        m_values.push_back(value);
    }
    std::vector<int> values()
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_values;
};

// A refused enqueue fails the expectation and returns an empty future.
SharedPtr<ITaskFuture> enqueue(ITaskExecutor& executor, SharedPtr<IHostAsyncTask> task, int32_t priority = 0)
{
    SharedPtr<ITaskFuture> future;
    EXPECT_TRUE(executor.enqueue(std::move(task), priority, future).isSuccess());
    return future;
}

template <typename F>
SharedPtr<ITaskFuture> enqueue(ITaskExecutor& executor, F&& callable, int32_t taskId = 0, int32_t priority = 0)
{
    // The callable receives the task id given here, which the cancellation test relies on.
    return enqueue(executor, makeHostLambdaTask(std::forward<F>(callable), taskId), priority);
}

// A task whose execute returns or throws what the test chose.
class ScriptedTask final : public IHostAsyncTask {
public:
    explicit ScriptedTask(std::function<Result()> body)
        : m_body(std::move(body))
    {
    }
    void destroy() override { delete this; }
    // The id 0 is the one named in the unknown-exception message checked in the outcomes test.
    int32_t getTaskId() const override { return 0; }
    Result execute() override { return m_body(); }

private:
    // With a private destructor, a ScriptedTask ends only through destroy.
    ~ScriptedTask() = default;
    std::function<Result()> m_body;
};

TEST(ThreadPool, ConcurrencyIsBoundedByTheHardwareAndNeverZero)
{
    // hardware_concurrency may report 0, so the expected count is never below 1.
    const uint32_t hardware = std::max(std::thread::hardware_concurrency(), 1u);
    const struct {
        uint32_t threadCount;
        uint32_t expected;
    } cases[] = {{0, hardware}, {2, std::min(2u, hardware)}, {16, std::min(16u, hardware)}};
    for (const auto& c : cases) {
        EXPECT_EQ(createThreadPool(c.threadCount)->getConcurrency(), c.expected) << c.threadCount;
    }

    // A pool told to have no thread at all (a hardware count of 0) still runs its tasks.
    SharedPtr<ITaskExecutor> pool(new ThreadPool(0));
    // Constructed directly with 0 threads, the pool still reports one thread and runs a task to
    // Done.
    EXPECT_EQ(pool->getConcurrency(), 1u);
    EXPECT_EQ(enqueue(*pool, [](int32_t) {})->wait(), TaskStatus::Done);
}

TEST(ThreadPool, StartsWorkersOnDemandUpToItsMaximum)
{
    Gate gate;
    SharedPtr<ThreadPool> pool(new ThreadPool(3));
    // No worker is started before the first task.
    EXPECT_EQ(pool->getWorkerCount(), 0u);
    std::vector<SharedPtr<ITaskFuture>> futures;
    for (int i = 0; i < 10; ++i) {
        futures.push_back(enqueue(*pool, [&gate](int32_t) { gate.enter(); }));
        if (i < 3) {
            // Each of the first three tasks blocks in the gate, so the next one can only run on a
            // new worker; waiting for it to enter makes the count stable before it is read.
            gate.waitForEntered(i + 1);
            EXPECT_EQ(pool->getWorkerCount(), static_cast<size_t>(i + 1));
        }
    }
    // Tasks four to ten find all three workers busy and are queued rather than starting more
    // workers.
    EXPECT_EQ(pool->getWorkerCount(), 3u);
    gate.open();
    for (SharedPtr<ITaskFuture>& future : futures) {
        EXPECT_EQ(future->wait(), TaskStatus::Done);
    }
    // Workers stay after their tasks finish.
    EXPECT_EQ(pool->getWorkerCount(), 3u);
}

// Starts threads as the system does, but refuses the `refused`-th request (1 is the first).
ThreadStarter refusingStarter(int refused)
{
    // Shared so that every copy of the starter counts the same requests.
    auto requests = std::make_shared<std::atomic<int>>(0);
    return [requests, refused](std::function<void()> body) {
        if (++*requests == refused) {
            // Thrown the way std::thread does when the system cannot start a thread.
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    };
}

TEST(ThreadPool, WorkersTheSystemRefusesLeaveTheTasksToThoseThatRun)
{
    // A pool without a worker refuses the task with a failed Result and leaves its future alone;
    // the next task starts a worker.
    {
        // The first thread request is refused, so the pool has no worker to take the task.
        SharedPtr<ThreadPool> pool(new ThreadPool(2, refusingStarter(1)));
        SharedPtr<ITaskFuture> future;
        const Result refused = pool->enqueue(makeHostLambdaTask([](int32_t) {}, 0), 0, future);
        EXPECT_FALSE(refused.isSuccess());
        EXPECT_NE(std::string(refused.getMessage()).find("Cannot start a thread to run the task"), std::string::npos)
            << refused.getMessage();
        EXPECT_EQ(future.get(), nullptr);
        EXPECT_EQ(pool->getWorkerCount(), 0u);
        // The second request starts a worker.
        EXPECT_EQ(enqueue(*pool, [](int32_t) {})->wait(), TaskStatus::Done);
    }
    // A worker that cannot start beside a busy one: the task waits for the one that runs.
    Gate gate;
    // The second request is refused: the first worker starts, and its blocked task makes the pool
    // ask for another.
    SharedPtr<ThreadPool> pool(new ThreadPool(2, refusingStarter(2)));
    SharedPtr<ITaskFuture> busy = enqueue(*pool, [&gate](int32_t) { gate.enter(); });
    gate.waitForEntered(1);
    SharedPtr<ITaskFuture> waiting = enqueue(*pool, [](int32_t) {});
    EXPECT_EQ(pool->getWorkerCount(), 1u);
    // The task waits in the queue for the one worker rather than being refused.
    EXPECT_EQ(waiting->getStatus(), TaskStatus::Queued);
    gate.open();
    EXPECT_EQ(busy->wait(), TaskStatus::Done);
    EXPECT_EQ(waiting->wait(), TaskStatus::Done);
}

TEST(ThreadPool, DestructionRunsEveryQueuedTaskFirst)
{
    std::atomic<int> ran{0};
    std::vector<SharedPtr<ITaskFuture>> futures;
    {
        SharedPtr<ITaskExecutor> pool = createThreadPool(1);
        // The 20 ms sleep keeps the single worker busy, so the five counting tasks are still
        // queued when the pool goes out of scope.
        futures.push_back(enqueue(*pool, [](int32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }));
        for (int i = 0; i < 5; ++i) {
            futures.push_back(enqueue(*pool, [&ran](int32_t) { ++ran; }));
        }
    }
    // The destructor returned only after running all five.
    EXPECT_EQ(ran, 5);
    for (SharedPtr<ITaskFuture>& future : futures) {
        EXPECT_EQ(future->getStatus(), TaskStatus::Done);
        EXPECT_EQ(future->wait(), TaskStatus::Done);
    }
}

TEST(ThreadPool, TasksEnqueuedDuringDestructionAreRefused)
{
    // The first task holds its worker (the first the destructor waits for) while the second, on
    // another worker, enqueues until a task is refused because the pool is being destroyed, and
    // then enqueues once more.
    Gate holdFirst;
    Gate probing;
    std::vector<SharedPtr<ITaskFuture>> refused;
    // A raw pointer, so the second task can keep enqueueing after the handle is reset; the pool
    // stays alive while its destructor waits for the first worker, which holdFirst keeps until the
    // second task opens it.
    ThreadPool* pool = new ThreadPool(8);
    SharedPtr<ITaskExecutor> handle(pool);
    SharedPtr<ITaskFuture> first = enqueue(*pool, [&holdFirst](int32_t) { holdFirst.enter(); });
    holdFirst.waitForEntered(1);
    SharedPtr<ITaskFuture> second = enqueue(*pool, [&](int32_t) {
        probing.enter();
        for (;;) {
            SharedPtr<ITaskFuture> probe = enqueue(*pool, [](int32_t) {});
            // Probes run to Done until handle.reset starts the destruction; from then on a probe
            // is cancelled instead of run.
            if (probe->wait() == TaskStatus::Cancelled) {
                refused.push_back(std::move(probe));
                break;
            }
        }
        // Enqueued after the refusal is seen, to show that refusals continue rather than happening
        // once.
        refused.push_back(enqueue(*pool, [](int32_t) {}));
        holdFirst.open();
    });
    probing.waitForEntered(1);
    probing.open();
    // Starts the destruction on the test thread; it returns only once holdFirst is opened and the
    // workers finish.
    handle.reset();
    EXPECT_EQ(first->getStatus(), TaskStatus::Done);
    EXPECT_EQ(second->getStatus(), TaskStatus::Done);
    // The cancelled probe and the extra task, and no more.
    ASSERT_EQ(refused.size(), 2u);
    for (SharedPtr<ITaskFuture>& future : refused) {
        EXPECT_EQ(future->getStatus(), TaskStatus::Cancelled);
    }
}

TEST(ThreadPool, LastReferenceDroppedByItsOwnTaskEndsWithoutWaitingForThatTask)
{
    const struct {
        const char* name;
        SharedPtr<ITaskExecutor> (*create)();
    } cases[] = {
        {"pool", [] { return createThreadPool(2); }},
        {"worker", [] { return SharedPtr<ITaskExecutor>(new WorkerThread()); }},
    };
    for (const auto& c : cases) {
        Gate released;
        SharedPtr<ITaskExecutor> executor = c.create();
        // The task resets the executor's only handle from inside; if destruction waited for that
        // task, dropping->wait would never return.
        SharedPtr<ITaskFuture> dropping = enqueue(*executor, [&](int32_t) {
            // Holding the task here keeps the executor alive while the test enqueues the next
            // task.
            released.enter();
            executor.reset();
        });
        // Queued before the executor goes: still run, by the thread that let go of it.
        SharedPtr<ITaskFuture> later = enqueue(
            *executor, [](int32_t) {}, 0, -1);
        released.open();
        EXPECT_EQ(dropping->wait(), TaskStatus::Done) << c.name;
        EXPECT_EQ(later->wait(), TaskStatus::Done) << c.name;
    }
}

TEST(WorkerThread, QueuedTasksRunByPriority)
{
    Gate gate;
    RunLog log;
    SharedPtr<WorkerThread> worker(new WorkerThread());
    // A WorkerThread has one thread, so one blocking task holds every later task in the queue.
    EXPECT_EQ(worker->getConcurrency(), 1u);
    SharedPtr<ITaskFuture> blocker = enqueue(*worker, [&gate](int32_t) { gate.enter(); });
    gate.waitForEntered(1);
    EXPECT_FALSE(worker->isIdle());
    std::vector<SharedPtr<ITaskFuture>> futures;
    for (int priority : {1, 5, 3}) {
        futures.push_back(enqueue(
            *worker, [&log, priority](int32_t) { log.add(priority); }, 0, priority));
        EXPECT_EQ(futures.back()->getStatus(), TaskStatus::Queued);
    }
    EXPECT_EQ(blocker->getStatus(), TaskStatus::Running);
    gate.open();
    for (SharedPtr<ITaskFuture>& future : futures) {
        future->wait();
    }
    // Higher priority runs first, giving 5, 3, 1 rather than the enqueue order 1, 5, 3.
    EXPECT_EQ(log.values(), std::vector<int>({5, 3, 1}));
}

TEST(WorkerThread, CancelSkipsTheNextTasksWithThatId)
{
    Gate gate;
    RunLog log;
    SharedPtr<WorkerThread> worker(new WorkerThread());
    // Task 7 is running: cancelling 7 now does not touch it but hits the next task 7.
    SharedPtr<ITaskFuture> running = enqueue(
        *worker,
        [&](int32_t id) {
            gate.enter();
            log.add(id);
        },
        7);
    gate.waitForEntered(1);
    // Cancelling while task 7 runs leaves that task alone. The two calls for 7 skip the next two
    // tasks with id 7, and the call for 9 affects nothing because no task 9 follows.
    worker->cancel(7);
    worker->cancel(7);
    worker->cancel(9);
    SharedPtr<ITaskFuture> first = enqueue(
        *worker, [&](int32_t id) { log.add(id); }, 7);
    SharedPtr<ITaskFuture> second = enqueue(
        *worker, [&](int32_t id) { log.add(id); }, 7, -1);
    // Priorities 0, -1, -2 and -3 fix the run order once the gate opens: the two cancelled 7s,
    // then third, then the task with id 8.
    SharedPtr<ITaskFuture> third = enqueue(
        *worker, [&](int32_t id) { log.add(id * 10); }, 7, -2);
    SharedPtr<ITaskFuture> other = enqueue(
        *worker, [&](int32_t id) { log.add(id); }, 8, -3);
    gate.open();
    EXPECT_EQ(running->wait(), TaskStatus::Done);
    EXPECT_EQ(first->wait(), TaskStatus::Cancelled);
    EXPECT_EQ(second->wait(), TaskStatus::Cancelled);
    EXPECT_EQ(third->wait(), TaskStatus::Done);
    EXPECT_EQ(other->wait(), TaskStatus::Done);
    // 7 comes from the running task, 70 from third and 8 from other; the cancelled tasks logged
    // nothing.
    EXPECT_EQ(log.values(), std::vector<int>({7, 70, 8}));
}

TEST(WorkerThread, TaskOutcomesBecomeFutureStatusAndResult)
{
    // Each case gives a task body and the status, code and message its future must report. A
    // standard exception becomes code 1 with its what() text, any other thrown value becomes code
    // 2, and a thrown or returned failing Result keeps its own code and message.
    const struct {
        const char* name;
        std::function<Result()> body;
        TaskStatus status;
        int32_t code;
        const char* message;
    } cases[] = {
        {"returns success", [] { return Result::success(); }, TaskStatus::Done, 0, ""},
        {"throws a standard exception", []() -> Result { throw std::runtime_error("boom"); }, TaskStatus::Failed, 1,
         "boom"},
        {"throws something else", []() -> Result { throw 42; }, TaskStatus::Failed, 2,
         "Unknown exception caught executing the task with ID '0'."},
        {"throws a Result", []() -> Result { throw Result(7, "bad value"); }, TaskStatus::Failed, 7, "bad value"},
        {"returns a failing Result", [] { return Result(8, "wrong state"); }, TaskStatus::Failed, 8, "wrong state"},
    };
    SharedPtr<ITaskExecutor> pool = createThreadPool(2);
    for (const auto& c : cases) {
        SharedPtr<ITaskFuture> future = enqueue(*pool, SharedPtr<IHostAsyncTask>(new ScriptedTask(c.body)));
        EXPECT_EQ(future->wait(), c.status) << c.name;
        const Result result = future->getResult();
        EXPECT_EQ(result.getCode(), c.code) << c.name;
        // For a success only the code 0 is checked, not the message.
        EXPECT_STREQ(result.isSuccess() ? "" : result.getMessage(), c.message) << c.name;
    }
}

TEST(WorkerThread, StopLeavesNoFutureWaitingForever)
{
    Gate gate;
    std::vector<SharedPtr<ITaskFuture>> queued;
    SharedPtr<ITaskFuture> running;
    SharedPtr<ITaskFuture> refused;
    {
        SharedPtr<WorkerThread> worker(new WorkerThread());
        running = enqueue(*worker, [&gate](int32_t) { gate.enter(); });
        gate.waitForEntered(1);
        queued.push_back(enqueue(*worker, [](int32_t) {}));
        queued.push_back(enqueue(*worker, [](int32_t) {}));
        // stop marks the running task's future Cancelled at once without waiting for its body, and
        // the queued tasks end Cancelled too.
        worker->stop();
        EXPECT_EQ(running->getStatus(), TaskStatus::Cancelled) << "while the task still runs";

        // The worker's own queue is closed now: a new task is refused and its future settled.
        refused = enqueue(*worker, [](int32_t) { FAIL() << "a refused task ran"; });
        // The refused task is settled as Cancelled at once rather than left pending, so this wait
        // returns.
        EXPECT_EQ(refused->wait(), TaskStatus::Cancelled);

        gate.open();
    }
    // After the gate opens and the worker is destroyed, the running task's future shows Done
    // because its body finished.
    EXPECT_EQ(running->getStatus(), TaskStatus::Done) << "the running task was not interrupted";
    for (SharedPtr<ITaskFuture>& future : queued) {
        EXPECT_EQ(future->wait(), TaskStatus::Cancelled);
    }
}

TEST(CpuCommandQueueProvider, HoldsItsExecutorAndRefusesNone)
{
    SharedPtr<Platform::ICommandQueueProvider> queue;
    // A null executor is refused with ResultCodeInvalidArgument, and the output handle stays
    // empty.
    const Result refused = createCpuCommandQueueProvider(SharedPtr<ITaskExecutor>(), queue);
    EXPECT_EQ(refused.getCode(), ResultCodeInvalidArgument);
    EXPECT_STREQ(refused.getMessage(), "Cannot create Cpu command queue provider out of null task executor.");
    EXPECT_FALSE(queue);

    SharedPtr<ITaskExecutor> pool = createThreadPool(1);
    ITaskExecutor* const executor = pool.get();
    ASSERT_TRUE(createCpuCommandQueueProvider(std::move(pool), queue).isSuccess());
    // On success, the provider takes over the moved handle.
    EXPECT_FALSE(pool);
    EXPECT_STREQ(queue->getInterfaceId().toString().c_str(), "353ffc1d-3e6b-4075-9462-b38db743cd1d");
    EXPECT_EQ(queue->getPlatformId(), Platform::cpuPlatformId());
    Platform::Cpu::ICpuCommandQueueProvider* cpuQueue = Platform::Cpu::asCpuCommandQueueProvider(queue.get());
    ASSERT_NE(cpuQueue, nullptr);
    // The provider hands back the very executor it was given.
    EXPECT_EQ(cpuQueue->getTaskExecutor(), executor);
    EXPECT_EQ(Platform::Cpu::asCpuCommandQueueProvider(nullptr), nullptr);
}

} // namespace
} // namespace QuorImageSdk::Threading
