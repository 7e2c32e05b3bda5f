// The allocation registry and the allocation census of the test hooks.
#include "memory_registry.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "cudacpu/testing.h"
#include "devices.h"

namespace cudacpu::detail {
namespace {

// The most frees the test hooks' log keeps: room for them is taken when a test starts the log, so
// that a release never asks for memory and a long-running host does not grow.
constexpr std::size_t kFreeLogCapacity = 256;

// One mutex guards both the live map and the free log. The map is keyed by base address, and its
// ordering lets containing() find the allocation that holds any address.
struct Registry {
    std::mutex mutex;
    std::map<std::uintptr_t, Allocation> live;
    // The free log: empty, with no room, until a test starts it.
    std::vector<testing::FreeRecord> frees;
    bool logging = false;
};

Registry& registry()
{
    // The registry is never destroyed, so calls made while other statics are being torn down still
    // find it.
    static auto* r = new Registry;
    return *r;
}

std::uintptr_t address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

const Allocation* containing(Registry& r, std::uintptr_t p)
{
    // upper_bound gives the first allocation starting after p, so only the one before it can hold
    // p. With allocations at 100 (size 50) and 300: p = 120 steps back to 100 and is inside
    // because 120 < 150; p = 200 steps back to 100 and gets null.
    auto it = r.live.upper_bound(p);
    if (it == r.live.begin())
        return nullptr;
    --it;
    const Allocation& a = it->second;
    return p < address(a.base) + a.size ? &a : nullptr;
}

} // namespace

bool trackAllocation(const Allocation& a)
{
    // Inserting a map node may throw bad_alloc, which is reported as false. A base that is already
    // tracked is overwritten.
    try {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.live[address(a.base)] = a;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::optional<Allocation> untrackAllocation(const void* base, AllocationKind kind)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(address(base));
    if (it == r.live.end() || it->second.kind != kind)
        return std::nullopt;
    Allocation a = it->second;
    r.live.erase(it);
    // The room was reserved by clearFreeLog, so this push_back never allocates while the lock is
    // held.
    if (r.logging && r.frees.size() < kFreeLogCapacity)
        r.frees.push_back({base, a.device, currentDevice()});
    return a;
}

std::optional<Allocation> findAllocation(const void* p)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const Allocation* a = containing(r, address(p));
    return a ? std::optional<Allocation>(*a) : std::nullopt;
}

std::size_t deviceBytesInUse(int device)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::size_t total = 0;
    for (const auto& [base, a] : r.live) {
        // Pinned host memory is not counted against the device's capacity; device allocations and
        // arrays are.
        if (a.device == device && a.kind != AllocationKind::Host)
            total += a.size;
    }
    return total;
}

cudaError_t checkSpan(const void* p, std::size_t bytes, bool mustBeTracked)
{
    if (bytes == 0)
        return cudaSuccess;
    std::uintptr_t start = address(p);
    // This refuses a span whose end would wrap around the address space.
    if (p == nullptr || bytes > UINTPTR_MAX - start)
        return cudaErrorInvalidValue;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (const Allocation* a = containing(r, start)) {
        return start + bytes <= address(a->base) + a->size ? cudaSuccess : cudaErrorInvalidValue;
    }
    if (mustBeTracked)
        return cudaErrorInvalidValue;
    // An untracked start is still refused if the span runs into the next allocation. For example,
    // start 90 with 20 bytes against an allocation at 100 ends at 110 and is invalid.
    auto next = r.live.upper_bound(start);
    return next == r.live.end() || next->first >= start + bytes ? cudaSuccess : cudaErrorInvalidValue;
}

void stopFreeLog()
{
    auto& r = registry();
    // dropped is declared before the lock, so the old log's memory is freed after the mutex is
    // released.
    std::vector<testing::FreeRecord> dropped;
    std::lock_guard lock(r.mutex);
    r.logging = false;
    dropped.swap(r.frees);
}

} // namespace cudacpu::detail

namespace cudacpu::testing {

std::size_t liveAllocations(int device)
{
    auto& r = detail::registry();
    std::lock_guard lock(r.mutex);
    std::size_t n = 0;
    for (const auto& [base, a] : r.live)
        n += a.device == device ? 1 : 0;
    return n;
}

std::vector<FreeRecord> freeLog()
{
    auto& r = detail::registry();
    std::lock_guard lock(r.mutex);
    return r.frees;
}

void clearFreeLog()
{
    auto& r = detail::registry();
    // The room is reserved outside the lock. The swapped-out old log is freed only after the mutex
    // is released.
    std::vector<FreeRecord> room;
    room.reserve(detail::kFreeLogCapacity);
    std::lock_guard lock(r.mutex);
    r.frees.swap(room);
    r.logging = true;
}

} // namespace cudacpu::testing
