// Events: a record is a marker in a stream's work; the event is reached when the marker has run.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "api_guard.h"
#include "devices.h"
#include "resource_faults.h"
#include "streams.h"

namespace cudacpu::detail {
namespace {

// When a record ran: set by the record as it runs, read once its point is reached. The record
// takes no lock, so that it runs on whichever thread advances its stream.
struct RecordTime {
    std::atomic<std::chrono::steady_clock::rep> ticks{0};
};

struct Event {
    explicit Event(unsigned f)
        : flags(f)
    {
    }
    const unsigned flags;
    std::mutex mutex;
    StreamPoint point;                // null queue: never recorded
    std::shared_ptr<RecordTime> time; // the latest record's
};

std::mutex g_eventMutex;
std::map<const void*, std::shared_ptr<Event>>& events()
{
    static auto* m = new std::map<const void*, std::shared_ptr<Event>>;
    return *m;
}

std::shared_ptr<Event> findEvent(cudaEvent_t handle)
{
    std::lock_guard lock(g_eventMutex);
    auto it = events().find(handle);
    return it == events().end() ? nullptr : it->second;
}

StreamPoint pointOf(Event& e)
{
    std::lock_guard lock(e.mutex);
    return e.point;
}

// The latest record's point and time.
std::pair<StreamPoint, std::shared_ptr<RecordTime>> recordOf(Event& e)
{
    std::lock_guard lock(e.mutex);
    return {e.point, e.time};
}

} // namespace
} // namespace cudacpu::detail

using namespace cudacpu::detail;

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags)
{
    return guarded("cudaEventCreateWithFlags", Context::Required, [&] {
        if (event == nullptr || (flags & ~(cudaEventBlockingSync | cudaEventDisableTiming)) != 0) {
            return cudaErrorInvalidValue;
        }
        auto e = std::make_shared<Event>(flags);
        const auto handle = reinterpret_cast<cudaEvent_t>(e.get());
        std::lock_guard lock(g_eventMutex);
        takeMemory(Resource::RuntimeMemory);
        events().emplace(handle, std::move(e));
        *event = handle;
        return cudaSuccess;
    });
}

cudaError_t cudaEventCreate(cudaEvent_t* event)
{
    return cudaEventCreateWithFlags(event, cudaEventDefault);
}

cudaError_t cudaEventDestroy(cudaEvent_t event)
{
    return guarded("cudaEventDestroy", Context::Required, [&] {
        std::shared_ptr<Event> e;
        {
            std::lock_guard lock(g_eventMutex);
            auto it = events().find(event);
            if (it == events().end())
                return cudaErrorInvalidResourceHandle;
            e = std::move(it->second);
            events().erase(it);
        }
        return cudaSuccess;
    });
}

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream)
{
    return guarded("cudaEventRecord", Context::Required, [&] {
        auto e = findEvent(event);
        auto s = resolveStream(stream);
        if (!e || !s)
            return cudaErrorInvalidResourceHandle;
        takeMemory(Resource::RuntimeMemory);
        auto time = std::make_shared<RecordTime>();
        // Held across the submission, so that of two records of the event the one queued last is
        // the event's.
        std::lock_guard lock(e->mutex);
        const std::uint64_t seq = submit(s, [time] {
            time->ticks.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
        });
        // The event moves to the new record only once its marker is queued: a record that could
        // not be queued leaves the earlier one to complete.
        e->point = s->pointAt(seq);
        e->time = std::move(time);
        return cudaSuccess;
    });
}

cudaError_t cudaEventQuery(cudaEvent_t event)
{
    return guarded("cudaEventQuery", Context::Required, [&] {
        auto e = findEvent(event);
        if (!e)
            return cudaErrorInvalidResourceHandle;
        StreamPoint p = pointOf(*e);
        return !p.queue || p.queue->reached(p.seq) ? cudaSuccess : cudaErrorNotReady;
    });
}

cudaError_t cudaEventSynchronize(cudaEvent_t event)
{
    return guarded("cudaEventSynchronize", Context::Required, [&] {
        auto e = findEvent(event);
        if (!e)
            return cudaErrorInvalidResourceHandle;
        StreamPoint p = pointOf(*e);
        if (!p.queue)
            return cudaSuccess;
        p.queue->waitFor(p.seq);
        return stickyError(p.queue->device());
    });
}

cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end)
{
    return guarded("cudaEventElapsedTime", Context::Required, [&] {
        auto a = findEvent(start);
        auto b = findEvent(end);
        if (!a || !b)
            return cudaErrorInvalidResourceHandle;
        if (ms == nullptr)
            return cudaErrorInvalidValue;
        if ((a->flags | b->flags) & cudaEventDisableTiming)
            return cudaErrorInvalidResourceHandle;
        const auto [pa, ta] = recordOf(*a);
        const auto [pb, tb] = recordOf(*b);
        if (!pa.queue || !pb.queue)
            return cudaErrorInvalidResourceHandle;
        if (!pa.queue->reached(pa.seq) || !pb.queue->reached(pb.seq))
            return cudaErrorNotReady;
        using Clock = std::chrono::steady_clock;
        const Clock::duration between{tb->ticks.load(std::memory_order_acquire) -
                                      ta->ticks.load(std::memory_order_acquire)};
        *ms = std::chrono::duration<float, std::milli>(between).count();
        return cudaSuccess;
    });
}

cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags)
{
    return guarded("cudaStreamWaitEvent", Context::Required, [&] {
        auto s = resolveStream(stream);
        auto e = findEvent(event);
        if (!s || !e)
            return cudaErrorInvalidResourceHandle;
        if (flags != 0)
            return cudaErrorInvalidValue;
        StreamPoint p = pointOf(*e);
        if (p.queue)
            submit(s, [] {}, {p});
        return cudaSuccess;
    });
}
