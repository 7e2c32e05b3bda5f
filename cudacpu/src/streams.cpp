// Stream execution, the legacy default stream's ordering and the stream functions of the API.
#include "streams.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <utility>

#include "api_guard.h"
#include "devices.h"
#include "ready_queues.h"
#include "resource_faults.h"
#include "spin_wait.h"

namespace cudacpu::detail {

namespace {

// The submission clock. An operation's stamp is taken under the mutex of the queue it joins, so
// that a wait that reads the clock and then looks at a queue under its mutex finds there every
// operation stamped by then. A cache line of its own: each launch changes it, and the variables
// the workers share must not move with it.
struct alignas(64) SubmissionClock {
    std::atomic<std::uint64_t> stamps{0};
};
constinit SubmissionClock g_submissions;

std::uint64_t nextStamp()
{
    return g_submissions.stamps.fetch_add(1) + 1;
}

// The last stamp taken.
std::uint64_t submissionStamp()
{
    return g_submissions.stamps.load();
}

// The queues of the streams the program holds and of destroyed streams with work left, in the
// order they were made: what a device-wide wait and the legacy stream's ordering go through. A
// destroyed stream's queue is taken out as its last work completes (at once when it has none), so
// that nothing of it stays once its work is done. Its own mutex, taken after the registry's where
// both are.
struct RunningQueues {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<StreamQueue>> queues; // by the stamp each was made at
};

RunningQueues& running()
{
    // Lives until exit, as work may still complete then; made in place, so that a release, which
    // waits for the streams, never needs memory.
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
        node = r.queues.extract(queue.made());
    }
    // The record goes outside the lock: it may hold the last reference to the queue.
}

} // namespace

StreamQueue::StreamQueue(int device, bool blocking)
    : m_device(device)
    , m_blocking(blocking)
    , m_made(nextStamp())
{
}

void TaskDone::operator()() const
{
    m_queue->complete();
}

StreamQueue::Queued StreamQueue::enqueue(std::function<void()> work, std::vector<StreamPoint> after)
{
    return append(Task{0, std::move(work), {}, std::move(after)});
}

StreamQueue::Queued StreamQueue::enqueueStarting(std::function<void(TaskDone)> start, std::vector<StreamPoint> after)
{
    return append(Task{0, {}, std::move(start), std::move(after)});
}

StreamQueue::Queued StreamQueue::append(Task task)
{
    std::uint64_t seq;
    bool handOver = false;
    {
        std::lock_guard lock(m_mutex);
        seq = m_enqueued + 1;
        takeMemory(Resource::RuntimeMemory);
        task.stamp = nextStamp();
        m_tasks.push_back(std::move(task));
        m_enqueued = seq;
        if (!m_scheduled) {
            m_scheduled = true;
            m_self = shared_from_this();
            handOver = true;
        }
    }
    return {seq, handOver};
}

std::uint64_t StreamQueue::lastEnqueued()
{
    std::lock_guard lock(m_mutex);
    return m_enqueued;
}

std::uint64_t StreamQueue::lastEnqueuedBy(std::uint64_t stamp)
{
    // A queue that has done all the work it shows needs no lock: work it does not show yet is being
    // queued by a call that has not returned, which the wait does not follow.
    if (const std::uint64_t done = m_completed.load(); done == m_enqueued.load())
        return done;
    std::lock_guard lock(m_mutex);
    // Most often all its work was queued by then: no search.
    if (m_tasks.empty() ? !m_busy || m_current.stamp <= stamp : m_tasks.back().stamp <= stamp)
        return m_enqueued;
    // Stamps grow along the queue: the work queued by `stamp` comes first. The tasks waiting are
    // numbered on from the one running, or from the last completed.
    const auto later =
        std::partition_point(m_tasks.begin(), m_tasks.end(), [stamp](const Task& t) { return t.stamp <= stamp; });
    const std::uint64_t waiting = static_cast<std::uint64_t>(later - m_tasks.begin());
    if (waiting > 0)
        return m_enqueued - m_tasks.size() + waiting;
    if (m_busy && m_current.stamp <= stamp)
        return m_completed + 1;
    return m_completed;
}

bool StreamQueue::reached(std::uint64_t seq)
{
    std::lock_guard lock(m_mutex);
    return m_completed >= seq;
}

void StreamQueue::advance()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_busy) {
            if (m_paused) {
                m_parked = true;
                return;
            }
            // A queue handed over that runs nothing has work queued.
            m_current = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_busy = true;
            // Moved, not copied: taking the next task needs no memory.
            m_awaited = std::move(m_current.after);
        }
    }
    // Only this thread changes the points, so it may read them without the mutex. Points refer to
    // work queued earlier, so no queue waits for itself or for one that waits for it.
    for (const StreamPoint& p : m_awaited) {
        if (p.queue->addWaiter(*this, p.seq))
            return;
    }
    std::vector<StreamPoint> awaited;
    {
        std::lock_guard lock(m_mutex);
        awaited.swap(m_awaited);
    }
    // The points go outside the lock, as the work does once it has run: either may hold the last
    // reference to a queue or a stream. The work leaves the queue first: once it completes, the
    // queue may be advanced again, or let go.
    awaited.clear();
    if (m_current.start) {
        const auto start = std::move(m_current.start);
        start(TaskDone(*this));
    } else {
        auto work = std::move(m_current.work);
        work();
        work = nullptr;
        complete();
    }
}

bool StreamQueue::addWaiter(StreamQueue& waiter, std::uint64_t seq)
{
    std::lock_guard lock(m_mutex);
    if (m_completed >= seq)
        return false;
    waiter.m_waitingFor = seq;
    waiter.m_nextWaiter = m_waiters;
    m_waiters = &waiter;
    return true;
}

void StreamQueue::complete()
{
    StreamQueue* woken = nullptr; // the waiters whose point is reached, linked through m_nextWaiter
    bool more;
    bool forget = false;
    std::shared_ptr<StreamQueue> self; // let go of last, when the queue leaves the advancing threads' hands
    {
        std::lock_guard lock(m_mutex);
        // Tasks run one at a time, in the order they were numbered.
        const std::uint64_t done = m_completed + 1;
        m_completed = done;
        m_busy = false;
        for (StreamQueue** link = &m_waiters; *link != nullptr;) {
            StreamQueue* const w = *link;
            if (w->m_waitingFor <= done) {
                *link = w->m_nextWaiter;
                w->m_nextWaiter = woken;
                woken = w;
            } else {
                link = &w->m_nextWaiter;
            }
        }
        more = !m_tasks.empty();
        if (!more) {
            m_scheduled = false;
            self = std::move(m_self);
            forget = m_stopping;
        }
    }
    m_changed.notify_all();
    while (woken != nullptr) {
        // Read before the waiter is handed over: it may wait for another point at once.
        StreamQueue* const next = woken->m_nextWaiter;
        advanceReady(*woken);
        woken = next;
    }
    if (more)
        advanceReady(*this);
    else if (forget)
        forgetRunning(*this);
}

void StreamQueue::stop()
{
    bool idle;
    bool resume;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_paused = false;
        resume = std::exchange(m_parked, false);
        idle = !m_scheduled;
    }
    if (resume)
        advanceReady(*this);
    if (idle)
        forgetRunning(*this);
}

namespace {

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
};

struct HostWaits {
    std::mutex mutex;
    HostWait* first = nullptr;
};
constinit HostWaits g_hostWaits;

HostWait::HostWait(StreamQueue* q, std::uint64_t n)
    : queue(q)
    , seq(n)
{
    std::lock_guard lock(g_hostWaits.mutex);
    next = g_hostWaits.first;
    if (next != nullptr)
        next->previous = this;
    g_hostWaits.first = this;
}

HostWait::~HostWait()
{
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
    bool resume;
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
        resume = !paused && std::exchange(m_parked, false);
    }
    if (resume)
        advanceReady(*this);
}

Stream::Stream(int device, unsigned flags, bool legacy)
    : m_legacy(legacy)
    , m_queue(std::make_shared<StreamQueue>(device, !legacy && (flags & cudaStreamNonBlocking) == 0))
{
    auto& r = running();
    std::lock_guard lock(r.mutex);
    r.queues.emplace(m_queue->made(), m_queue);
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

// The next running queue made after the stamp `after` and by `until` whose device is `device` (any
// when negative); null when none is left.
std::shared_ptr<StreamQueue> nextRunningOf(int device, std::uint64_t after, std::uint64_t until)
{
    auto& r = running();
    std::lock_guard lock(r.mutex);
    auto it = r.queues.upper_bound(after);
    while (it != r.queues.end() && it->first <= until && device >= 0 && it->second->device() != device)
        ++it;
    return it == r.queues.end() || it->first > until ? nullptr : it->second;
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

namespace {

// The points work queued now on `stream` follows across streams, as the legacy default stream
// demands; appended to `after`. Called under the registry's mutex, which serialises submissions.
void addOrderingPoints(StreamRegistry& r, const Stream& stream, std::vector<StreamPoint>& after)
{
    if (stream.legacy()) {
        // Destroyed streams' work still queued included.
        auto& q = running();
        std::lock_guard queuesLock(q.mutex);
        for (auto& [key, queue] : q.queues) {
            if (queue->blocking() && queue->device() == stream.device())
                after.push_back({queue, queue->lastEnqueued()});
        }
    } else if (stream.blocking()) {
        auto it = r.legacy.find(stream.device());
        if (it != r.legacy.end())
            after.push_back(it->second->pointAt(it->second->queue().lastEnqueued()));
    }
}

} // namespace

std::uint64_t submit(const std::shared_ptr<Stream>& stream, std::function<void()> work, std::vector<StreamPoint> extra)
{
    StreamQueue::Queued queued;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        std::vector<StreamPoint> after = std::move(extra);
        addOrderingPoints(r, *stream, after);
        queued = stream->queue().enqueue(std::move(work), std::move(after));
    }
    if (queued.handOver)
        advanceReady(stream->queue());
    return queued.seq;
}

std::uint64_t submitStarting(const std::shared_ptr<Stream>& stream, std::function<void(TaskDone)> start)
{
    StreamQueue::Queued queued;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        std::vector<StreamPoint> after;
        addOrderingPoints(r, *stream, after);
        queued = stream->queue().enqueueStarting(std::move(start), std::move(after));
    }
    if (queued.handOver)
        advanceReady(stream->queue());
    return queued.seq;
}

void synchronizeDevice(int device)
{
    // One queue at a time, taking no memory, each to the work it held at the call: queues made
    // since, and work queued since, are other threads' and not waited for.
    const std::uint64_t now = submissionStamp();
    for (auto queue = nextRunningOf(device, 0, now); queue; queue = nextRunningOf(device, queue->made(), now))
        queue->waitFor(queue->lastEnqueuedBy(now));
}

void synchronizeAllDevices()
{
    synchronizeDevice(-1);
}

void resumeAllStreams()
{
    for (auto queue = nextRunningOf(-1, 0, UINT64_MAX); queue; queue = nextRunningOf(-1, queue->made(), UINT64_MAX))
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
        // Returns at once: the work queued still runs (after the runtime calls that use the stream
        // now), and a device-wide wait waits for it.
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
