#include "fiber_stacks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "resource_faults.h"
#include "sanitizer_fibers.h"
#include "worker_pool.h"

namespace cudacpu::detail {
namespace {

std::size_t pageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// How long the pool stays idle before it gives back what a burst of blocks took: long enough that
// a program launching one kernel after another keeps its stacks mapped and warm.
constexpr std::chrono::milliseconds kTrimDelay{100};

// Lives until the process exits: blocks on any thread may hold its stacks until then.
struct SharedPool {
    std::mutex mutex;
    std::condition_variable returned; // stacks given back, or a mapping settled
    std::condition_variable idle;     // no stack lent any more: the trimmer's cue
    std::vector<FiberStack> free;     // room for residentThreads() once the first reservation is made
    std::size_t mapped = 0;           // stacks mapped, lent ones included
    std::size_t mapping = 0;          // stacks being mapped, counted against the cap already
    std::size_t unmapping = 0;        // stacks being unmapped, still counted as mapped
    std::size_t kept = 0;             // never unmapped: the most a reservation asked for
    std::size_t lent = 0;
    std::uint64_t lends = 0;   // stacks were lent this many times
    std::uint64_t trimmed = 0; // the value of `lends` when the pool was last trimmed
    unsigned nextStagger = 0;
    bool trimmerStarted = false;
};

SharedPool& sharedPool()
{
    static auto* const pool = new SharedPool;
    return *pool;
}

// Maps a stack for the pool, which `lock` holds; false when the pool is full or the system (or a
// test) refuses the memory. The stack counts against the cap while it is mapped, so that threads
// mapping at once never take the pool past it.
bool mapInto(SharedPool& pool, std::unique_lock<std::mutex>& lock)
{
    if (pool.mapped + pool.mapping >= residentThreads())
        return false;
    ++pool.mapping;
    const unsigned stagger = pool.nextStagger++ % 64;
    lock.unlock();
    FiberStack stack;
    bool mapped = true;
    try {
        stack = mapFiberStack(stagger);
    } catch (const std::bad_alloc&) {
        mapped = false;
    }
    lock.lock();
    --pool.mapping;
    if (mapped) {
        ++pool.mapped;
        pool.free.push_back(stack); // has room: at most residentThreads() are mapped
    }
    pool.returned.notify_all();
    return mapped;
}

// Unmaps the free stacks beyond those kept and gives the pages of the kept ones back, while no
// stack is lent; `lock` holds the pool.
void trim(SharedPool& pool, std::unique_lock<std::mutex>& lock)
{
    pool.trimmed = pool.lends;
    std::vector<FiberStack> surplus;
    const std::size_t keep = std::min(pool.kept, pool.free.size());
    try {
        surplus.assign(pool.free.begin() + static_cast<std::ptrdiff_t>(keep), pool.free.end());
    } catch (const std::bad_alloc&) {
        return; // tried again after the next burst
    }
    pool.free.resize(keep);
    for (const FiberStack& s : pool.free)
        ::madvise(s.bottom(), s.size, MADV_DONTNEED);
    // Counted as mapped until they are gone, so that the cap holds meanwhile.
    pool.unmapping += surplus.size();
    lock.unlock();
    for (const FiberStack& s : surplus)
        unmapFiberStack(s);
    lock.lock();
    pool.unmapping -= surplus.size();
    pool.mapped -= surplus.size();
    pool.returned.notify_all();
}

// Whether a burst of blocks is over: no stack lent, and some lent since the last trim.
bool burstOver(const SharedPool& pool)
{
    return pool.lent == 0 && pool.lends != pool.trimmed;
}

// The thread that trims the pool once it has stayed idle for kTrimDelay.
void trimWhenIdle(SharedPool& pool)
{
    std::unique_lock lock(pool.mutex);
    for (;;) {
        pool.idle.wait(lock, [&] { return burstOver(pool); });
        const std::uint64_t lends = pool.lends;
        if (!pool.idle.wait_for(lock, kTrimDelay, [&] { return pool.lends != lends; }))
            trim(pool, lock);
    }
}

// Starts the trimmer at the first reservation; while it cannot start, giveBack trims at once.
void startTrimmer(SharedPool& pool)
{
    if (pool.trimmerStarted)
        return;
    try {
        // Detached: it lives as long as the pool.
        std::thread([&pool] { trimWhenIdle(pool); }).detach();
        pool.trimmerStarted = true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

} // namespace

std::size_t residentThreads()
{
    const std::size_t rooms = std::size_t{heldResidentBlocks()} * kThreadsPerMultiprocessor / kBlocksPerMultiprocessor;
    return std::min<std::size_t>(rooms, kMaxResidentThreads);
}

FiberStack mapFiberStack(unsigned stagger)
{
    takeMemory(Resource::FiberStack);
    const std::size_t guard = pageSize();
    void* base = ::mmap(nullptr, kThreadStackSize + guard, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    if (::mprotect(base, guard, PROT_NONE) != 0) {
        ::munmap(base, kThreadStackSize + guard);
        throw std::bad_alloc();
    }
    // The hot top of each stack starts on a different cache set: stacks a power of two apart would
    // otherwise all compete for the same few sets of the first-level cache. The bytes above the
    // top stay unused; the stack's bottom is the end of the guard page.
    FiberStack s;
    s.size = kThreadStackSize - std::size_t{stagger % 64} * 64;
    s.top = static_cast<char*>(base) + guard + s.size;
    // The mapping may reuse the addresses of an earlier, unmapped stack whose frames left
    // AddressSanitizer poison behind.
    unpoisonStack(static_cast<char*>(base) + guard, kThreadStackSize);
    return s;
}

void unmapFiberStack(const FiberStack& stack)
{
    if (stack.top == nullptr)
        return;
    // Frames of threads that never returned leave AddressSanitizer poison on the stack; the
    // addresses may next hold another thread's stack or thread-local storage, which the sanitizer
    // does not always clear, so they go back to the system clean.
    char* const base = stack.bottom();
    unpoisonStack(base, kThreadStackSize);
    ::munmap(base - pageSize(), kThreadStackSize + pageSize());
}

bool inGuardPage(const FiberStack& stack, const void* address)
{
    if (stack.top == nullptr)
        return false;
    const char* const guardEnd = stack.bottom();
    const auto* const a = static_cast<const char*>(address);
    return a < guardEnd && a >= guardEnd - pageSize();
}

namespace sharedStacks {

void reserve(std::size_t count)
{
    SharedPool& pool = sharedPool();
    std::unique_lock lock(pool.mutex);
    if (pool.free.capacity() < residentThreads()) {
        takeMemory(Resource::BlockMemory);
        pool.free.reserve(residentThreads());
    }
    startTrimmer(pool);
    const std::size_t wanted = std::min(count, residentThreads());
    pool.kept = std::max(pool.kept, wanted);
    // Stacks the trimmer is unmapping do not count: it chose them before `kept` rose.
    const auto enough = [&] { return pool.mapped - pool.unmapping >= wanted; };
    while (!enough()) {
        // Another thread's mapping may have ended while this one was tried.
        if (mapInto(pool, lock) || enough())
            continue;
        // Refused: fail unless another thread's mapping or the trimmer's unmapping is under way,
        // which may yet give the room.
        if (pool.mapping == 0 && pool.unmapping == 0)
            throw std::bad_alloc();
        pool.returned.wait(lock);
    }
}

void lend(std::size_t count, std::vector<FiberStack>& into)
{
    SharedPool& pool = sharedPool();
    std::unique_lock lock(pool.mutex);
    while (pool.free.size() < count) {
        // Stacks given back while the mapping was tried may be enough.
        if (mapInto(pool, lock) || pool.free.size() >= count)
            continue;
        // Nothing lent, mapped or unmapped: no stack or room will come back to wait for.
        if (pool.lent == 0 && pool.mapping == 0 && pool.unmapping == 0)
            throw std::bad_alloc();
        pool.returned.wait(lock);
    }
    pool.lent += count;
    ++pool.lends;
    for (std::size_t i = 0; i < count; ++i) {
        FiberStack s = pool.free.back();
        pool.free.pop_back();
        unpoisonStack(s.bottom(), s.size);
        into.push_back(s);
    }
}

void giveBack(std::vector<FiberStack>& from)
{
    if (from.empty())
        return;
    SharedPool& pool = sharedPool();
    {
        std::unique_lock lock(pool.mutex);
        pool.free.insert(pool.free.end(), from.begin(), from.end());
        pool.lent -= from.size();
        if (burstOver(pool)) {
            if (pool.trimmerStarted)
                pool.idle.notify_all();
            else
                trim(pool, lock);
        }
    }
    from.clear();
    pool.returned.notify_all();
}

} // namespace sharedStacks

} // namespace cudacpu::detail
