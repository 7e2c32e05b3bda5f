/*
 * Lets tests make chosen requests for a resource fail. failResource queues a countdown for the
 * resource, and each request counts the resource's countdowns down under the mutex, refusing when
 * one reaches zero. takeMemory turns a refusal into std::bad_alloc, and clearRefusedResources
 * drops every pending refusal.
 */
#include "resource_faults.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace cudacpu::detail {
namespace {

constexpr std::size_t kResources = 5;

std::mutex g_mutex;
// For each resource, the requests still to pass before each refusal that is asked for.
std::vector<std::uint64_t> g_refusals[kResources];
std::atomic<bool> g_anyRefusal{false};

std::size_t slot(Resource resource)
{
    return static_cast<std::size_t>(resource);
}

} // namespace

bool resourceRefused(Resource resource)
{
    // While no refusal is pending, this flag skips the lock.
    if (!g_anyRefusal.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(g_mutex);
    bool refused = false;
    auto& pending = g_refusals[slot(resource)];
    // Occurrence 3 is stored as 2: requests one and two count it down to 0, and request three
    // erases it and is refused. Only one zero entry is used per request, so a second one stays for
    // the next request.
    for (auto it = pending.begin(); it != pending.end();) {
        if (*it == 0 && !refused) {
            refused = true;
            it = pending.erase(it);
        } else {
            if (*it != 0)
                --*it;
            ++it;
        }
    }
    bool any = false;
    for (const auto& p : g_refusals)
        any = any || !p.empty();
    g_anyRefusal = any;
    return refused;
}

void clearRefusedResources()
{
    std::lock_guard lock(g_mutex);
    for (auto& p : g_refusals)
        p.clear();
    g_anyRefusal = false;
}

void takeMemory(Resource resource)
{
    if (resourceRefused(resource))
        throw std::bad_alloc();
}

} // namespace cudacpu::detail

namespace cudacpu::testing {
void failResource(Resource resource, std::uint64_t occurrence)
{
    if (occurrence == 0 || detail::slot(resource) >= detail::kResources)
        return;
    std::lock_guard lock(detail::g_mutex);
    detail::g_refusals[detail::slot(resource)].push_back(occurrence - 1);
    detail::g_anyRefusal = true;
}
} // namespace cudacpu::testing
