// Events: a record is a marker in a stream's work; the event is reached when the marker has run.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "api_guard.h"
#include "devices.h"
#include "resource_faults.h"
#include "streams.h"

namespace cudacpu::detail {
namespace {

struct Event {
    explicit Event(unsigned f)
        : flags(f)
    {
    }
    const unsigned flags;
    std::mutex mutex;
    StreamPoint point; // null queue: never recorded
    std::uint64_t generation = 0;
    std::chrono::steady_clock::time_point time{};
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
        std::lock_guard lock(e->mutex);
        const std::uint64_t generation = e->generation + 1;
        std::weak_ptr<Event> weak = e;
        const std::uint64_t seq = submit(s, [weak, generation] {
            if (auto ev = weak.lock()) {
                std::lock_guard l(ev->mutex);
                if (ev->generation == generation)
                    ev->time = std::chrono::steady_clock::now();
            }
        });
        // The event moves to the new record only once its marker is queued: a record that could
        // not be queued leaves the earlier one to complete.
        e->generation = generation;
        e->point = s->pointAt(seq);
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
        StreamPoint pa = pointOf(*a), pb = pointOf(*b);
        if (!pa.queue || !pb.queue)
            return cudaErrorInvalidResourceHandle;
        if (!pa.queue->reached(pa.seq) || !pb.queue->reached(pb.seq))
            return cudaErrorNotReady;
        if (a == b) {
            *ms = 0.0f;
            return cudaSuccess;
        }
        std::scoped_lock lock(a->mutex, b->mutex);
        *ms = std::chrono::duration<float, std::milli>(b->time - a->time).count();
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
