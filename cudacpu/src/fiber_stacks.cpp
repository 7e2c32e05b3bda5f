#include "fiber_stacks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>

#include "resource_faults.h"
#include "sanitizer_fibers.h"

namespace cudacpu::detail {
namespace {

std::size_t pageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Lives until the process exits: blocks on any thread may hold its stacks until then.
struct SharedPool {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<FiberStack> free; // room for kSharedFiberStacks once the first reservation is made
    std::size_t mapped = 0;
};

SharedPool& sharedPool()
{
    static auto* const pool = new SharedPool;
    return *pool;
}

// Maps a stack for the pool, which `lock` holds; false when the pool is full or the system (or a
// test) refuses the memory.
bool mapInto(SharedPool& pool, std::unique_lock<std::mutex>& lock)
{
    if (pool.mapped == kSharedFiberStacks)
        return false;
    const auto stagger = static_cast<unsigned>(pool.mapped % 64);
    lock.unlock();
    FiberStack stack;
    bool mapped = true;
    try {
        stack = mapFiberStack(stagger);
    } catch (const std::bad_alloc&) {
        mapped = false;
    }
    lock.lock();
    if (mapped) {
        ++pool.mapped;
        pool.free.push_back(stack); // has room: at most kSharedFiberStacks are ever mapped
    }
    return mapped;
}

} // namespace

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
    // otherwise all compete for the same few sets of the first-level cache.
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
    char* const base = stack.top - kThreadStackSize;
    unpoisonStack(base, kThreadStackSize);
    ::munmap(base - pageSize(), kThreadStackSize + pageSize());
}

bool inGuardPage(const FiberStack& stack, const void* address)
{
    if (stack.top == nullptr)
        return false;
    const char* const guardEnd = stack.top - kThreadStackSize;
    const auto* const a = static_cast<const char*>(address);
    return a < guardEnd && a >= guardEnd - pageSize();
}

namespace sharedStacks {

void reserve(std::size_t count)
{
    SharedPool& pool = sharedPool();
    std::unique_lock lock(pool.mutex);
    if (pool.free.capacity() < kSharedFiberStacks) {
        takeMemory(Resource::BlockMemory);
        pool.free.reserve(kSharedFiberStacks);
    }
    while (pool.mapped < std::min(count, kSharedFiberStacks)) {
        if (!mapInto(pool, lock))
            throw std::bad_alloc();
    }
}

void lend(std::size_t count, std::vector<FiberStack>& into)
{
    SharedPool& pool = sharedPool();
    std::unique_lock lock(pool.mutex);
    while (pool.free.size() < count && mapInto(pool, lock)) {
    }
    pool.returned.wait(lock, [&] { return pool.free.size() >= count; });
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
        std::lock_guard lock(pool.mutex);
        pool.free.insert(pool.free.end(), from.begin(), from.end());
    }
    from.clear();
    pool.returned.notify_all();
}

} // namespace sharedStacks

} // namespace cudacpu::detail
