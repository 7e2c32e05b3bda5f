/*
 * Replaces the C library's allocation entry points with wrappers that, while a test has armed the
 * count, count every call and fail the chosen one with a null pointer and ENOMEM. Arming resets
 * the counters, records the arming thread and then publishes the settings; refuseThis decides each
 * call. A live UncountedAllocations raises a thread-local counter that exempts its thread. Built
 * under a sanitizer, only the counters' bookkeeping is compiled and nothing is counted.
 */
#include "AllocationRefusal.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QIS_REFUSES_ALLOCATIONS 1
#endif

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_made{0};
std::atomic<long> g_madeOffThread{0};
// These three are plain, not atomic: arming writes them before its release store to g_counting,
// and refuseThis reads them only after an acquire load that sees true.
long g_refused = 0;
bool g_refusedOffThread = false;
bool g_refusedEvery = false;
// The thread that armed the count.
pthread_t g_armingThread;
// The UncountedAllocations alive on this thread.
thread_local int t_uncounted = 0;

} // namespace

namespace RoadTest {

bool refusesAllocations()
{
#ifdef QIS_REFUSES_ALLOCATIONS
    return true;
#else
    return false;
#endif
}

void armAllocationRefusal(long refused, CountedAllocations counted)
{
    g_refused = refused;
    g_refusedOffThread = counted == CountedAllocations::OffThread;
    g_refusedEvery = false;
    g_made = 0;
    g_madeOffThread = 0;
    g_armingThread = pthread_self();
    g_counting.store(true, std::memory_order_release);
}

void armEveryAllocationRefusal()
{
    g_refused = 0;
    g_refusedOffThread = false;
    g_refusedEvery = true;
    g_made = 0;
    g_madeOffThread = 0;
    g_armingThread = pthread_self();
    g_counting.store(true, std::memory_order_release);
}

long disarmAllocationRefusal()
{
    g_counting = false;
    return g_made;
}

long offThreadAllocations()
{
    return g_madeOffThread;
}

UncountedAllocations::UncountedAllocations() noexcept
{
    ++t_uncounted;
}

UncountedAllocations::~UncountedAllocations()
{
    --t_uncounted;
}

} // namespace RoadTest

#ifdef QIS_REFUSES_ALLOCATIONS
// The C library's own allocator, which the functions below hand every request they do not refuse.
// The C++ library's operator new and every library's calls reach them through the process's
// symbol table.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

bool refuseThis()
{
    if (!g_counting.load(std::memory_order_acquire) || t_uncounted != 0)
        return false;
    // With refused 3 and All, the third call on any thread gets made 3 and is refused. With
    // OffThread, calls on the arming thread are counted in g_made but never refused, and the third
    // off-thread call is refused.
    long made = g_made.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!pthread_equal(pthread_self(), g_armingThread)) {
        const long madeOffThread = g_madeOffThread.fetch_add(1, std::memory_order_relaxed) + 1;
        if (g_refusedOffThread)
            made = madeOffThread;
    } else if (g_refusedOffThread) {
        return false;
    }
    // made starts at 1, so refused 0 matches no call and only counts.
    if (made != g_refused && !g_refusedEvery)
        return false;
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" void* malloc(size_t size)
{
    return refuseThis() ? nullptr : __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    return refuseThis() ? nullptr : __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size)
{
    return refuseThis() ? nullptr : __libc_realloc(block, size);
}
extern "C" void* memalign(size_t alignment, size_t size)
{
    return refuseThis() ? nullptr : __libc_memalign(alignment, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    return refuseThis() ? nullptr : __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** block, size_t alignment, size_t size)
{
    // The alignment is checked before any refusal: it must be a power of two and a multiple of
    // sizeof(void*), so 24 on a 64-bit build gives EINVAL. No error path writes to *block.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    if (refuseThis())
        return ENOMEM;
    void* allocated = __libc_memalign(alignment, size);
    if (allocated == nullptr)
        return ENOMEM;
    *block = allocated;
    return 0;
}
#endif
