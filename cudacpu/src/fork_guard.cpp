#include "fork_guard.h"

#include <pthread.h>

#include <atomic>

#include "api_guard.h"
#include "devices.h"

namespace cudacpu::detail {
namespace {

std::atomic<bool> g_context{false};
std::atomic<bool> g_forkedFromContext{false};

// The locks that a runtime call takes while the process has no context (the checks every call
// makes, the device queries) are held across the fork, so that a child of such a process finds them
// free and what they guard whole. No code holds one of them while it takes the other.
void holdLocks()
{
    injectedFaultMutex().lock();
    deviceTableMutex().lock();
}

void releaseLocks()
{
    deviceTableMutex().unlock();
    injectedFaultMutex().unlock();
}

void enterChild()
{
    releaseLocks();
    forgetLastErrorsAtFork();
    if (g_context.load())
        g_forkedFromContext.store(true);
}

// Registered as the program (or the module that carries the stand-in) loads, before any thread can
// be in a runtime call.
[[maybe_unused]] const bool g_forkHandlers = ::pthread_atfork(&holdLocks, &releaseLocks, &enterChild) == 0;

} // namespace

bool forkedFromContext()
{
    return g_forkedFromContext.load(std::memory_order_relaxed);
}

void noteContext()
{
    if (!g_context.load(std::memory_order_relaxed))
        g_context.store(true);
}

} // namespace cudacpu::detail
