// Stream execution, the legacy default stream's ordering and the stream functions of the API.
#include "streams.h"

#include <algorithm>
#include <map>
#include <new>
#include <utility>

#include "api_guard.h"
#include "devices.h"
#include "resource_faults.h"
#include "spin_wait.h"

namespace cudacpu::detail {

Stream::Stream(int device, unsigned flags, bool legacy)
    : m_device(device)
    , m_flags(flags)
    , m_legacy(legacy)
    , m_queue(std::make_shared<WorkQueue>())
    , m_thread(startThread(Resource::StreamThread, [queue = m_queue] { run(*queue); }))
{
}

Stream::~Stream()
{
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->stopping = true;
        m_queue->paused = false;
    }
    m_queue->changed.notify_all();
    // The last reference can go with a finished task on the stream's own thread, which then
    // finishes the queue on its own.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

std::uint64_t Stream::enqueue(std::function<void()> work, std::vector<StreamPoint> after)
{
    std::uint64_t seq;
    {
        std::lock_guard lock(m_queue->mutex);
        seq = m_queue->enqueued + 1;
        // Counted once queued: work that finds no room is not waited for.
        takeMemory(Resource::RuntimeMemory);
        m_queue->tasks.push_back(Task{seq, std::move(work), std::move(after)});
        m_queue->enqueued = seq;
    }
    m_queue->changed.notify_all();
    return seq;
}

std::uint64_t Stream::lastEnqueued()
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->enqueued;
}

bool Stream::reached(std::uint64_t seq)
{
    std::lock_guard lock(m_queue->mutex);
    return m_queue->completed >= seq;
}

namespace {

// Set on the streams' own threads: their waits are work waiting for work, not a host waiting.
thread_local bool t_streamThread = false;

// A wait of a host thread that went past the spin, for hostWaitHeldBack: a node on the waiter's
// stack, so that waiting takes no memory (a release waits and must not fail). A registered stream
// stays alive while its waiter is inside waitFor.
class HostWait {
public:
    HostWait(Stream* stream, std::uint64_t seq);
    ~HostWait();
    HostWait(const HostWait&) = delete;
    HostWait& operator=(const HostWait&) = delete;

    Stream* const stream;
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

HostWait::HostWait(Stream* s, std::uint64_t n)
    : stream(s)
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

void Stream::waitFor(std::uint64_t seq)
{
    if (spinUntil([&] { return m_queue->completed.load(std::memory_order_acquire) >= seq; }))
        return;
    const HostWait registered(this, seq);
    std::unique_lock lock(m_queue->mutex);
    m_queue->changed.wait(lock, [&] { return m_queue->completed >= seq; });
}

bool Stream::heldBack()
{
    std::vector<StreamPoint> points;
    {
        std::lock_guard lock(m_queue->mutex);
        if (m_queue->completed == m_queue->enqueued)
            return false;
        if (m_queue->busy) {
            points = m_queue->awaited;
        } else if (m_queue->paused) {
            return true;
        } else if (!m_queue->tasks.empty()) {
            points = m_queue->tasks.front().after;
        }
    }
    // Points refer to work queued earlier, so the walk ends.
    return std::any_of(points.begin(), points.end(),
                       [](const StreamPoint& p) { return !p.stream->reached(p.seq) && p.stream->heldBack(); });
}

void Stream::setPaused(bool paused)
{
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->paused = paused;
    }
    m_queue->changed.notify_all();
}

void Stream::run(WorkQueue& queue)
{
    t_streamThread = true;
    // Launches run blocks on their stream's thread too: its scheduler ends with the thread.
    struct ReleaseScheduler {
        WorkQueue& queue;
        ~ReleaseScheduler() { queue.blocks.release(); }
    } const release{queue};
    for (std::uint64_t taken = 0;; ++taken) {
        Task task;
        spinUntil([&] { return queue.enqueued.load(std::memory_order_acquire) > taken; });
        {
            std::unique_lock lock(queue.mutex);
            queue.changed.wait(lock, [&] {
                return (!queue.tasks.empty() && !queue.paused) || (queue.stopping && queue.tasks.empty());
            });
            if (queue.tasks.empty())
                return;
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
            queue.busy = true;
            // Moved, not copied: taking the next task needs no memory. Only this thread changes
            // the points, under the mutex, so it may read them without it.
            queue.awaited = std::move(task.after);
        }
        for (const StreamPoint& p : queue.awaited)
            p.stream->waitFor(p.seq);
        {
            std::lock_guard lock(queue.mutex);
            queue.awaited.clear();
        }
        task.work();
        {
            std::lock_guard lock(queue.mutex);
            queue.completed = task.seq;
            queue.busy = false;
        }
        queue.changed.notify_all();
    }
}

namespace {

struct StreamRegistry {
    std::mutex mutex; // also serialises submissions, so cross-stream ordering is consistent
    std::map<const void*, std::shared_ptr<Stream>> streams;
    std::map<int, std::shared_ptr<Stream>> legacy;
};

StreamRegistry& registry()
{
    // Lives until exit, as stream threads may still run then; made in place, so that a release,
    // which waits for the streams, never needs memory.
    alignas(StreamRegistry) static unsigned char storage[sizeof(StreamRegistry)];
    static StreamRegistry* const r = new (storage) StreamRegistry;
    return *r;
}

// The next stream after key `after` (from the first when `first`) whose device is `device` (any
// when negative) in `streams`, with its key; null when none is left.
template <class Map>
std::shared_ptr<Stream> nextStreamOf(const Map& streams, int device, bool first, typename Map::key_type& after)
{
    auto it = first ? streams.begin() : streams.upper_bound(after);
    while (it != streams.end() && device >= 0 && it->second->device() != device)
        ++it;
    if (it == streams.end())
        return nullptr;
    after = it->first;
    return it->second;
}

// Drains the streams of `streams` on `device` one at a time, taking no memory.
template <class Map>
void drainStreams(Map StreamRegistry::*streams, int device)
{
    auto& r = registry();
    typename Map::key_type after{};
    for (bool first = true;; first = false) {
        std::shared_ptr<Stream> s;
        {
            std::lock_guard lock(r.mutex);
            s = nextStreamOf(r.*streams, device, first, after);
        }
        if (!s)
            return;
        s->drain();
    }
}

// Starts the device's legacy stream on first use; throws, leaving none, when its thread cannot start.
std::shared_ptr<Stream> legacyStreamLocked(StreamRegistry& r, int device)
{
    if (auto it = r.legacy.find(device); it != r.legacy.end())
        return it->second;
    auto s = std::make_shared<Stream>(device, cudaStreamDefault, true);
    r.legacy.emplace(device, s);
    return s;
}

std::vector<std::shared_ptr<Stream>> streamsOf(int device)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<Stream>> out;
    for (auto& [handle, s] : r.streams) {
        if (device < 0 || s->device() == device)
            out.push_back(s);
    }
    for (auto& [d, s] : r.legacy) {
        if (device < 0 || d == device)
            out.push_back(s);
    }
    return out;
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
        for (auto& [handle, s] : r.streams) {
            if (s->blocking() && s->device() == stream->device())
                after.push_back({s, s->lastEnqueued()});
        }
    } else if (stream->blocking()) {
        auto it = r.legacy.find(stream->device());
        if (it != r.legacy.end())
            after.push_back({it->second, it->second->lastEnqueued()});
    }
    return stream->enqueue(std::move(work), std::move(after));
}

void synchronizeDevice(int device)
{
    drainStreams(&StreamRegistry::streams, device);
    drainStreams(&StreamRegistry::legacy, device);
}

void synchronizeAllDevices()
{
    synchronizeDevice(-1);
}

void resumeAllStreams()
{
    for (auto& s : streamsOf(-1))
        s->setPaused(false);
}

bool hostWaitHeldBack()
{
    std::lock_guard lock(g_hostWaits.mutex);
    for (const HostWait* w = g_hostWaits.first; w != nullptr; w = w->next) {
        if (!w->stream->reached(w->seq) && w->stream->heldBack())
            return true;
    }
    return false;
}

} // namespace cudacpu::detail

namespace cudacpu::testing {
void pauseStream(cudaStream_t stream)
{
    if (auto s = detail::resolveStream(stream))
        s->setPaused(true);
}
void resumeStream(cudaStream_t stream)
{
    if (auto s = detail::resolveStream(stream))
        s->setPaused(false);
}
bool heldBack(cudaStream_t stream)
{
    auto s = detail::resolveStream(stream);
    return s && s->heldBack();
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
        // Queued work still completes; the stream's thread ends with the last reference.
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
        return s->reached(s->lastEnqueued()) ? cudaSuccess : cudaErrorNotReady;
    });
}
