// Stream execution, the legacy default stream's ordering and the stream functions of the API.
#include "streams.h"

#include <pthread.h>

#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "api_guard.h"
#include "devices.h"
#include "resource_faults.h"
#include "spin_wait.h"

namespace cudacpu::detail {

namespace {
void waitForExitingThreads();
} // namespace

std::uint64_t StreamQueue::enqueue(std::function<void()> work, std::vector<StreamPoint> after)
{
    // Threads that are only ending, and so need no lock of the caller's, are waited for.
    waitForExitingThreads();
    std::uint64_t seq;
    {
        std::lock_guard lock(m_mutex);
        seq = m_enqueued + 1;
        // Counted once queued: work that finds no room is not waited for.
        takeMemory(Resource::RuntimeMemory);
        if (!m_threadRunning) {
            // Detached: the thread ends on its own once it finds the queue empty. A thread the
            // system refuses fails the call as memory it refuses does; the next enqueue tries again.
            try {
                startThread(Resource::StreamThread, [queue = shared_from_this()] { run(queue); }).detach();
            } catch (const std::system_error&) {
                throw std::bad_alloc();
            }
            m_threadRunning = true;
        }
        m_tasks.push_back(Task{seq, std::move(work), std::move(after)});
        m_enqueued = seq;
    }
    m_changed.notify_all();
    return seq;
}

StreamQueue::SlotHold::SlotHold(StreamQueue& queue)
    : m_queue(queue)
{
    std::lock_guard lock(m_queue.m_mutex);
    ++m_queue.m_slotHolds;
}

StreamQueue::SlotHold::~SlotHold()
{
    {
        std::lock_guard lock(m_queue.m_mutex);
        --m_queue.m_slotHolds;
    }
    m_queue.m_changed.notify_all();
}

std::uint64_t StreamQueue::lastEnqueued()
{
    std::lock_guard lock(m_mutex);
    return m_enqueued;
}

bool StreamQueue::reached(std::uint64_t seq)
{
    std::lock_guard lock(m_mutex);
    return m_completed >= seq;
}

namespace {

// The threads of destroyed streams still at their queued work: a host that makes and destroys
// streams faster than their threads finish waits for them in cudaStreamCreate beyond
// kMaxEndingStreamThreads, so that their threads and what they map stay bounded. Made in place and
// kept until exit, as stream threads may still end then.
struct EndingThreads {
    std::mutex mutex;
    std::condition_variable ended;
    unsigned count = 0;
    // Threads of streams the program holds that found their queue empty and are ending: work queued
    // then waits to start a thread while kMaxExitingStreamThreads of them have yet to end, so that a
    // host that queues work as fast as a stream's threads end does not pile them up.
    unsigned exiting = 0;
};

EndingThreads& endingThreads()
{
    alignas(EndingThreads) static unsigned char storage[sizeof(EndingThreads)];
    static EndingThreads* const e = new (storage) EndingThreads;
    return *e;
}

// The queues of the streams the program holds and of destroyed streams whose thread still runs:
// what a device-wide wait and the legacy stream's ordering go through. A destroyed stream's queue
// is taken out as its thread ends (at once when none runs), so that nothing of it stays once its
// work is done. Its own mutex, taken after the registry's where both are.
struct RunningQueues {
    std::mutex mutex;
    std::map<const StreamQueue*, std::shared_ptr<StreamQueue>> queues;
};

RunningQueues& running()
{
    // Lives until exit, as stream threads may still run then; made in place, so that a release,
    // which waits for the streams, never needs memory.
    alignas(RunningQueues) static unsigned char storage[sizeof(RunningQueues)];
    static RunningQueues* const r = new (storage) RunningQueues;
    return *r;
}

void forgetRunning(const StreamQueue& queue)
{
    auto& r = running();
    decltype(r.queues)::node_type node;
    {
        std::lock_guard lock(r.mutex);
        node = r.queues.extract(&queue);
    }
    // The record goes outside the lock: it may hold the last reference to the queue.
}

} // namespace

void StreamQueue::stop()
{
    bool idle;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_paused = false;
        idle = !m_threadRunning;
        if (!idle) {
            // Counted before the thread can see m_stopping and end.
            EndingThreads& e = endingThreads();
            std::lock_guard endingLock(e.mutex);
            ++e.count;
        }
    }
    m_changed.notify_all();
    if (idle)
        forgetRunning(*this);
}

namespace {

// Waits while `counter` of the ending threads is at `most`.
template <unsigned EndingThreads::*Counter>
void waitWhileAt(unsigned most)
{
    EndingThreads& e = endingThreads();
    std::unique_lock lock(e.mutex);
    e.ended.wait(lock, [&] { return e.*Counter < most; });
}

// One thread of `counter` has ended.
template <unsigned EndingThreads::*Counter>
void countEnded(void* = nullptr)
{
    EndingThreads& e = endingThreads();
    {
        std::lock_guard lock(e.mutex);
        --(e.*Counter);
    }
    e.ended.notify_all();
}

// Counts the calling thread, which is ending, as ended as late as it can: from the destructor of its
// thread-specific data, which runs once the thread's routine and what it held (the queue, the
// scheduler's stacks) are gone, so that the threads of a host that outpaces its streams stay within
// the budget. Where no such data can be had, counted at once.
template <unsigned EndingThreads::*Counter>
void countEndedAtThreadExit()
{
    static pthread_key_t key;
    static const bool keyed = ::pthread_key_create(&key, &countEnded<Counter>) == 0;
    if (!keyed || ::pthread_setspecific(key, &key) != 0)
        countEnded<Counter>();
}

void waitForExitingThreads()
{
    waitWhileAt<&EndingThreads::exiting>(kMaxExitingStreamThreads);
}

} // namespace

void waitForEndingStreams()
{
    waitWhileAt<&EndingThreads::count>(kMaxEndingStreamThreads);
}

namespace {

// Set on the streams' own threads: their waits are work waiting for work, not a host waiting.
thread_local bool t_streamThread = false;

// A wait of a host thread that went past the spin, for hostWaitHeldBack: a node on the waiter's
// stack, so that waiting takes no memory (a release waits and must not fail). A registered queue
// stays alive while its waiter is inside waitFor.
class HostWait {
public:
    HostWait(StreamQueue* queue, std::uint64_t seq);
    ~HostWait();
    HostWait(const HostWait&) = delete;
    HostWait& operator=(const HostWait&) = delete;

    StreamQueue* const queue;
    const std::uint64_t seq;
    HostWait* previous = nullptr;
    HostWait* next = nullptr;

private:
    const bool m_registered;
};

struct HostWaits {
    std::mutex mutex;
    HostWait* first = nullptr;
};
constinit HostWaits g_hostWaits;

HostWait::HostWait(StreamQueue* q, std::uint64_t n)
    : queue(q)
    , seq(n)
    , m_registered(!t_streamThread)
{
    if (!m_registered)
        return;
    std::lock_guard lock(g_hostWaits.mutex);
    next = g_hostWaits.first;
    if (next != nullptr)
        next->previous = this;
    g_hostWaits.first = this;
}

HostWait::~HostWait()
{
    if (!m_registered)
        return;
    std::lock_guard lock(g_hostWaits.mutex);
    (previous != nullptr ? previous->next : g_hostWaits.first) = next;
    if (next != nullptr)
        next->previous = previous;
}

} // namespace

void StreamQueue::waitFor(std::uint64_t seq)
{
    if (spinUntil([&] { return m_completed.load(std::memory_order_acquire) >= seq; }))
        return;
    const HostWait registered(this, seq);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_completed >= seq; });
}

bool StreamQueue::heldBack()
{
    std::vector<StreamPoint> points;
    {
        std::lock_guard lock(m_mutex);
        if (m_completed == m_enqueued)
            return false;
        if (m_busy) {
            points = m_awaited;
        } else if (m_paused) {
            return true;
        } else if (!m_tasks.empty()) {
            points = m_tasks.front().after;
        }
    }
    // Points refer to work queued earlier, so the walk ends.
    return std::any_of(points.begin(), points.end(),
                       [](const StreamPoint& p) { return !p.queue->reached(p.seq) && p.queue->heldBack(); });
}

void StreamQueue::setPaused(bool paused)
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_changed.notify_all();
}

bool StreamQueue::takeNext(Task& task, std::uint64_t taken, bool& stopped)
{
    spinUntil([&] { return m_enqueued.load(std::memory_order_acquire) > taken; });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return (!m_tasks.empty() && !m_paused) || (m_tasks.empty() && m_slotHolds == 0); });
    if (m_tasks.empty()) {
        // Freed under the mutex, before a new thread can be started to take the slot up.
        m_blocks.release();
        m_threadRunning = false;
        stopped = m_stopping;
        if (!stopped) {
            // Counted before a new thread of the queue can be started.
            EndingThreads& e = endingThreads();
            std::lock_guard exitingLock(e.mutex);
            ++e.exiting;
        }
        return false;
    }
    task = std::move(m_tasks.front());
    m_tasks.pop_front();
    m_busy = true;
    // Moved, not copied: taking the next task needs no memory. Only this thread changes the
    // points, under the mutex, so it may read them without it.
    m_awaited = std::move(task.after);
    return true;
}

void StreamQueue::run(const std::shared_ptr<StreamQueue>& queue)
{
    t_streamThread = true;
    // Every task queued before the thread started has completed: the thread before it ended only
    // once the queue was empty.
    for (std::uint64_t taken = queue->m_completed.load(std::memory_order_acquire);; ++taken) {
        Task task;
        bool stopped = false;
        if (!queue->takeNext(task, taken, stopped)) {
            if (stopped) {
                forgetRunning(*queue);
                countEndedAtThreadExit<&EndingThreads::count>();
            } else {
                countEndedAtThreadExit<&EndingThreads::exiting>();
            }
            return;
        }
        for (const StreamPoint& p : queue->m_awaited)
            p.queue->waitFor(p.seq);
        std::vector<StreamPoint> awaited;
        {
            std::lock_guard lock(queue->m_mutex);
            awaited.swap(queue->m_awaited);
        }
        // The points go outside the lock, as the task does at the end of the round: either may hold
        // the last reference to a queue or a stream.
        awaited.clear();
        task.work();
        {
            std::lock_guard lock(queue->m_mutex);
            queue->m_completed = task.seq;
            queue->m_busy = false;
        }
        queue->m_changed.notify_all();
    }
}

Stream::Stream(int device, unsigned flags, bool legacy)
    : m_legacy(legacy)
    , m_queue(std::make_shared<StreamQueue>(device, !legacy && (flags & cudaStreamNonBlocking) == 0))
{
    auto& r = running();
    std::lock_guard lock(r.mutex);
    r.queues.emplace(m_queue.get(), m_queue);
}

namespace {

struct StreamRegistry {
    std::mutex mutex; // also serialises submissions, so cross-stream ordering is consistent
    std::map<const void*, std::shared_ptr<Stream>> streams;
    std::map<int, std::shared_ptr<Stream>> legacy;
};

StreamRegistry& registry()
{
    // As running(): lives until exit and is made in place.
    alignas(StreamRegistry) static unsigned char storage[sizeof(StreamRegistry)];
    static StreamRegistry* const r = new (storage) StreamRegistry;
    return *r;
}

// The next running queue after `after` (from the first when null) whose device is `device` (any
// when negative); null when none is left.
std::shared_ptr<StreamQueue> nextRunningOf(int device, const StreamQueue* after)
{
    auto& r = running();
    std::lock_guard lock(r.mutex);
    auto it = after == nullptr ? r.queues.begin() : r.queues.upper_bound(after);
    while (it != r.queues.end() && device >= 0 && it->second->device() != device)
        ++it;
    return it == r.queues.end() ? nullptr : it->second;
}

// Makes the device's legacy stream on first use; throws, leaving none, when its record cannot be had.
std::shared_ptr<Stream> legacyStreamLocked(StreamRegistry& r, int device)
{
    if (auto it = r.legacy.find(device); it != r.legacy.end())
        return it->second;
    auto s = std::make_shared<Stream>(device, cudaStreamDefault, true);
    r.legacy.emplace(device, s);
    return s;
}

} // namespace

std::shared_ptr<Stream> resolveStream(cudaStream_t handle)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (handle == nullptr || handle == cudaStreamLegacy)
        return legacyStreamLocked(r, currentDevice());
    auto it = r.streams.find(handle);
    return it == r.streams.end() ? nullptr : it->second;
}

std::uint64_t submit(const std::shared_ptr<Stream>& stream, std::function<void()> work, std::vector<StreamPoint> extra)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<StreamPoint> after = std::move(extra);
    if (stream->legacy()) {
        // Destroyed streams' work still queued included.
        auto& q = running();
        std::lock_guard queuesLock(q.mutex);
        for (auto& [key, queue] : q.queues) {
            if (queue->blocking() && queue->device() == stream->device())
                after.push_back({queue, queue->lastEnqueued()});
        }
    } else if (stream->blocking()) {
        auto it = r.legacy.find(stream->device());
        if (it != r.legacy.end())
            after.push_back(it->second->pointAt(it->second->queue().lastEnqueued()));
    }
    return stream->enqueue(std::move(work), std::move(after));
}

void synchronizeDevice(int device)
{
    // One queue at a time, taking no memory.
    for (auto queue = nextRunningOf(device, nullptr); queue; queue = nextRunningOf(device, queue.get()))
        queue->drain();
}

void synchronizeAllDevices()
{
    synchronizeDevice(-1);
}

void resumeAllStreams()
{
    for (auto queue = nextRunningOf(-1, nullptr); queue; queue = nextRunningOf(-1, queue.get()))
        queue->setPaused(false);
}

bool hostWaitHeldBack()
{
    std::lock_guard lock(g_hostWaits.mutex);
    for (const HostWait* w = g_hostWaits.first; w != nullptr; w = w->next) {
        if (!w->queue->reached(w->seq) && w->queue->heldBack())
            return true;
    }
    return false;
}

} // namespace cudacpu::detail

namespace cudacpu::testing {
void pauseStream(cudaStream_t stream)
{
    if (auto s = detail::resolveStream(stream))
        s->queue().setPaused(true);
}
void resumeStream(cudaStream_t stream)
{
    if (auto s = detail::resolveStream(stream))
        s->queue().setPaused(false);
}
bool heldBack(cudaStream_t stream)
{
    auto s = detail::resolveStream(stream);
    return s && s->queue().heldBack();
}
bool hostWaitHeldBack()
{
    return detail::hostWaitHeldBack();
}
} // namespace cudacpu::testing

using namespace cudacpu::detail;

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags)
{
    return guarded("cudaStreamCreateWithFlags", Context::Required, [&] {
        if (stream == nullptr || (flags & ~cudaStreamNonBlocking) != 0)
            return cudaErrorInvalidValue;
        waitForEndingStreams();
        auto s = std::make_shared<Stream>(currentDevice(), flags, false);
        const auto handle = reinterpret_cast<cudaStream_t>(s.get());
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        takeMemory(Resource::RuntimeMemory);
        r.streams.emplace(handle, std::move(s));
        // Only a recorded stream is handed out: a handle the registry does not hold would dangle.
        *stream = handle;
        return cudaSuccess;
    });
}

cudaError_t cudaStreamCreate(cudaStream_t* stream)
{
    return cudaStreamCreateWithFlags(stream, cudaStreamDefault);
}

cudaError_t cudaStreamDestroy(cudaStream_t stream)
{
    return guarded("cudaStreamDestroy", Context::Required, [&] {
        std::shared_ptr<Stream> s;
        {
            auto& r = registry();
            std::lock_guard lock(r.mutex);
            auto it = r.streams.find(stream);
            if (it == r.streams.end())
                return cudaErrorInvalidResourceHandle;
            s = std::move(it->second);
            r.streams.erase(it);
        }
        // Returns at once: the work queued still runs, the stream's thread ending on its own once it
        // has (after the runtime calls that use the stream now), and a device-wide wait waits for it.
        return cudaSuccess;
    });
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream)
{
    return guarded("cudaStreamSynchronize", Context::Required, [&] {
        auto s = resolveStream(stream);
        if (!s)
            return cudaErrorInvalidResourceHandle;
        s->drain();
        return stickyError(s->device());
    });
}

cudaError_t cudaStreamQuery(cudaStream_t stream)
{
    return guarded("cudaStreamQuery", Context::Required, [&] {
        auto s = resolveStream(stream);
        if (!s)
            return cudaErrorInvalidResourceHandle;
        return s->queue().reached(s->queue().lastEnqueued()) ? cudaSuccess : cudaErrorNotReady;
    });
}
