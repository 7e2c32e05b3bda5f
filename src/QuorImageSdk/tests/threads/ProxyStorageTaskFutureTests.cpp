/*
 * Checks a task future wrapper that holds a wrapped future and a storage of shared objects, and
 * lets go of that storage once the work is over. The fixture builds a ManualTaskFuture, which the
 * test finishes by hand, and a five-slot storage. LoggedObject and the future record their
 * destruction in a shared DestroyLog, so each test can assert exactly when and in what order
 * things were released. The tests show four things: the storage is released last-first on the
 * first wait whatever the terminal status; it is released once when two threads wait together; it
 * is held until the work ends when the wrapper is dropped without a wait; and it stays with the
 * caller when the future is empty.
 */
#include "ThrownResult.h"

#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QuorImageSdk::Platform {
namespace {

using TestSupport::thrownResult;

// The order in which kept objects (and the wrapped future) were destroyed.
class DestroyLog {
public:
    // Called from destroy, which may run on a waiting thread rather than the test's, hence the
    // lock.
    void add(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.push_back(name);
    }
    std::vector<std::string> names() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns a copy taken under the lock, so a caller can compare it while other threads keep
        // adding.
        return m_names;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_names;
};

class LoggedObject final : public IInterfaceObject {
public:
    LoggedObject(DestroyLog& log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    // Records the name before deleting itself, so the log order is the destruction order.
    void destroy() override
    {
        m_log.add(m_name);
        delete this;
    }

private:
    DestroyLog& m_log;
    std::string m_name;
};

// A future whose work the test finishes by hand; counts the threads blocked in wait.
class ManualTaskFuture final : public ITaskFuture {
public:
    explicit ManualTaskFuture(DestroyLog& log)
        : m_log(log)
    {
    }
    void destroy() override
    {
        m_log.add("future");
        delete this;
    }
    TaskStatus getStatus() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_status;
    }
    Result getResult() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_result;
    }
    // Counts itself as a waiter and notifies before blocking, which lets awaitWaiters see that a
    // thread has reached this wait; it returns whichever terminal status finish set.
    TaskStatus wait() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiters;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return isTerminal(); });
        --m_waiters;
        return m_status;
    }

    // Wakes every thread in wait; they return only if the new status is terminal (Done, Cancelled
    // or Failed).
    void finish(TaskStatus status, const Result& result = Result())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
        m_result = result;
        m_changed.notify_all();
    }
    // Blocks until exactly count threads are inside wait; the tests use it to know the wrapper has
    // reached the wrapped future's wait before they finish the work.
    void awaitWaiters(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiters == count; });
    }

private:
    bool isTerminal() const
    {
        return m_status == TaskStatus::Done || m_status == TaskStatus::Cancelled || m_status == TaskStatus::Failed;
    }

    DestroyLog& m_log;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Starts Running so that wait blocks until finish is called.
    TaskStatus m_status = TaskStatus::Running;
    Result m_result;
    int m_waiters = 0;
};

// A running future and a storage of A, an empty handle, B, another empty handle and C.
class ProxyStorageTaskFutureTest : public ::testing::Test {
protected:
    ProxyStorageTaskFutureTest()
    {
        // Kept as a raw pointer so the test can finish the work after the handle has been moved
        // into the wrapper; the wrapper's handle keeps the object alive.
        m_work = new ManualTaskFuture(m_log);
        m_future = SharedPtr<ITaskFuture>(m_work);
        // Entries with an empty name become empty handles, so the storage has five slots but only
        // A, B and C own objects; the logs below show that the empty slots are skipped.
        for (const char* name : {"A", "", "B", "", "C"}) {
            m_storage.push_back(*name ? SharedPtr<IInterfaceObject>(new LoggedObject(m_log, name))
                                      : SharedPtr<IInterfaceObject>());
        }
    }

    SharedPtr<ITaskFuture> makeProxy()
    {
        // Moves both members out; the first test checks that m_storage is empty afterwards.
        return createProxyStorageTaskFuture(std::move(m_future), std::move(m_storage));
    }

    using Names = std::vector<std::string>;

    DestroyLog m_log;
    ManualTaskFuture* m_work = nullptr;
    SharedPtr<ITaskFuture> m_future;
    ProxyStorageTaskFuture::Storage m_storage;
};

// Pins each status to its integer and the enum to four bytes, so renumbering or resizing
// TaskStatus fails here.
TEST(TaskStatus, ValuesAreTheFixedIntegers)
{
    const struct {
        TaskStatus status;
        int32_t value;
    } cases[] = {
        {TaskStatus::Queued, 0},    {TaskStatus::Running, 1}, {TaskStatus::Done, 2},
        {TaskStatus::Cancelled, 3}, {TaskStatus::Failed, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int32_t>(c.status), c.value);
    }
    static_assert(sizeof(TaskStatus) == 4);
}

TEST_F(ProxyStorageTaskFutureTest, ForwardsStatusResultAndTheWrappedFuture)
{
    SharedPtr<ITaskFuture> proxy = makeProxy();
    EXPECT_TRUE(m_storage.empty());
    // getTaskFuture hands back the wrapped future object itself.
    EXPECT_EQ(static_cast<ProxyStorageTaskFuture*>(proxy.get())->getTaskFuture(), m_work);
    EXPECT_EQ(proxy->getInterfaceId(), defaultInterfaceId());
    EXPECT_EQ(proxy->getStatus(), TaskStatus::Running);
    m_work->finish(TaskStatus::Failed, Result(ResultCodeInvalidState, "kernel failed"));
    EXPECT_EQ(proxy->getStatus(), TaskStatus::Failed);
    EXPECT_EQ(proxy->getResult(), Result(ResultCodeInvalidState, "kernel failed"));
    // Neither reading the status nor a terminal status alone releases anything; only wait or
    // destruction does.
    EXPECT_TRUE(m_log.names().empty());
}

TEST_F(ProxyStorageTaskFutureTest, FirstWaitReleasesStorageLastFirstWhateverTheTerminalStatus)
{
    // Each terminal status gets a fresh log, future and storage, so the orders checked do not mix
    // between rounds.
    for (TaskStatus terminal : {TaskStatus::Done, TaskStatus::Cancelled, TaskStatus::Failed}) {
        DestroyLog log;
        auto* work = new ManualTaskFuture(log);
        ProxyStorageTaskFuture::Storage storage;
        for (const char* name : {"A", "B", "C"}) {
            storage.push_back(SharedPtr<IInterfaceObject>(new LoggedObject(log, name)));
        }
        SharedPtr<ITaskFuture> proxy = createProxyStorageTaskFuture(SharedPtr<ITaskFuture>(work), std::move(storage));
        work->finish(terminal);

        EXPECT_EQ(proxy->wait(), terminal);
        EXPECT_EQ(log.names(), (Names{"C", "B", "A"}));
        // A second wait returns the same status and releases nothing more.
        EXPECT_EQ(proxy->wait(), terminal);
        EXPECT_EQ(log.names(), (Names{"C", "B", "A"}));
        proxy.reset();
        // The wrapped future is destroyed only with the wrapper, after the whole storage.
        EXPECT_EQ(log.names(), (Names{"C", "B", "A", "future"}));
    }
}

TEST_F(ProxyStorageTaskFutureTest, TwoThreadsWaitingAtOnceReleaseEachObjectOnce)
{
    SharedPtr<ITaskFuture> proxy = makeProxy();
    TaskStatus seen[2] = {};
    std::thread first([&] { seen[0] = proxy->wait(); });
    std::thread second([&] { seen[1] = proxy->wait(); });
    // Both threads are blocked inside the wrapped future's wait before the work ends, so the two
    // waits really overlap.
    m_work->awaitWaiters(2);
    EXPECT_TRUE(m_log.names().empty());

    m_work->finish(TaskStatus::Done);
    first.join();
    second.join();
    EXPECT_EQ(seen[0], TaskStatus::Done);
    EXPECT_EQ(seen[1], TaskStatus::Done);
    // Each kept object appears once, in last-first order, even though both waits ended together.
    EXPECT_EQ(m_log.names(), (Names{"C", "B", "A"}));

    proxy.reset();
    EXPECT_EQ(m_log.names(), (Names{"C", "B", "A", "future"}));
}

TEST_F(ProxyStorageTaskFutureTest, DestroyedWithoutWaitBlocksUntilTheWorkEndsThenReleases)
{
    SharedPtr<ITaskFuture> proxy = makeProxy();
    // Drops the last handle on another thread, because the destruction blocks in the wrapped
    // future's wait until the work ends.
    std::thread releaser([&] { proxy.reset(); });
    // Returns once the destruction has reached that wait; nothing is released yet.
    m_work->awaitWaiters(1);
    EXPECT_TRUE(m_log.names().empty());

    m_work->finish(TaskStatus::Done);
    releaser.join();
    EXPECT_EQ(m_log.names(), (Names{"C", "B", "A", "future"}));
}

TEST_F(ProxyStorageTaskFutureTest, EmptyFutureGivesEmptyHandleAndLeavesStorageWithCaller)
{
    SharedPtr<ITaskFuture> none;
    // With no future to wrap, the call gives an empty handle and does not take the storage.
    SharedPtr<ITaskFuture> proxy = createProxyStorageTaskFuture(std::move(none), std::move(m_storage));
    EXPECT_FALSE(proxy);
    ASSERT_EQ(m_storage.size(), 5u);
    // The three owned objects are still in slots 0, 2 and 4.
    EXPECT_TRUE(m_storage[0] && m_storage[2] && m_storage[4]);
    EXPECT_TRUE(m_log.names().empty());
}

TEST_F(ProxyStorageTaskFutureTest, ConstructorRefusesAnEmptyFuture)
{
    // The constructor throws a Result with code ResultCodeInvalidArgument; the storage it was
    // handed keeps all five slots and nothing is destroyed.
    EXPECT_EQ(
        thrownResult([&] { ProxyStorageTaskFuture proxy(SharedPtr<ITaskFuture>(), std::move(m_storage)); }).getCode(),
        ResultCodeInvalidArgument)
        << "an empty future is refused";
    EXPECT_EQ(m_storage.size(), 5u);
    EXPECT_TRUE(m_log.names().empty());
}

} // namespace
} // namespace QuorImageSdk::Platform
