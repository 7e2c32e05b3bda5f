/*
 * Replaces every global operator new and delete so that allocations on the calling thread can be
 * counted, and a chosen one refused. A CountingScope saves the thread-local counters, resets them
 * and turns counting on. Each new form goes through allocate: refuseThis numbers the request and
 * decides whether to refuse it, then counted adds the block's held size. Each delete form goes
 * through release, which subtracts that size before free. The three TestSupport calls each open
 * one scope around body and read the counters before the scope closes.
 */
#include "RefusedAllocations.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// While counting, the calling thread's allocations are counted from 1 (with their bytes) and
// number t_refused (0: none; kEveryAllocation: all of them) is refused.
constexpr size_t kEveryAllocation = SIZE_MAX;
thread_local bool t_counting = false;
thread_local size_t t_made = 0;
thread_local size_t t_bytes = 0;
thread_local size_t t_refused = 0;
// The bytes the calling thread holds, counted from the start of counting, and their peak.
thread_local int64_t t_held = 0;
// t_held is signed because freeing a block allocated before counting began subtracts from it, so
// it can fall below zero; t_peak starts at 0 and so never reports less.
thread_local int64_t t_peak = 0;

// What the allocator counts for a block: its usable size and its own share.
int64_t heldBytes(void* block) noexcept
{
    constexpr int64_t kAllocatorShare = 32;
    return static_cast<int64_t>(malloc_usable_size(block)) + kAllocatorShare;
}

void* counted(void* block) noexcept
{
    if (t_counting && block) {
        t_held += heldBytes(block);
        t_peak = std::max(t_peak, t_held);
    }
    return block;
}

void release(void* block) noexcept
{
    if (t_counting && block) {
        // Subtracted whether or not the block was counted in this scope, which is how freeing
        // older blocks lowers the held total.
        t_held -= heldBytes(block);
    }
    std::free(block);
}

bool refuseThis(size_t size) noexcept
{
    if (!t_counting) {
        return false;
    }
    // A refused allocation still takes a number but adds no bytes. With t_refused 0, a count that
    // starts at 1 does not match it, so nothing is refused.
    if (++t_made == t_refused || t_refused == kEveryAllocation) {
        return true;
    }
    t_bytes += size;
    return false;
}

void* allocate(size_t size, size_t alignment) noexcept
{
    if (refuseThis(size)) {
        return nullptr;
    }
    // Done after the byte count, so a zero-byte request adds 0 bytes but still gets its own block.
    size = size == 0 ? 1 : size;
    // The plain forms pass alignment 0, which takes this branch.
    if (alignment <= alignof(std::max_align_t)) {
        return counted(std::malloc(size));
    }
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 64
    // becomes (40+63)/64*64 = 64.
    return counted(std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment));
}

void* allocateOrThrow(size_t size, size_t alignment)
{
    if (void* block = allocate(size, alignment)) {
        return block;
    }
    throw std::bad_alloc();
}

// Counts (and refuses) while it lives; the previous state comes back when it goes.
class CountingScope {
public:
    explicit CountingScope(size_t refused) noexcept
        : m_counting(t_counting)
        , m_made(t_made)
        , m_bytes(t_bytes)
        , m_refused(t_refused)
        , m_held(t_held)
        , m_peak(t_peak)
    {
        // Counters start from zero, so a nested scope counts only its own allocations, and the
        // destructor restores the outer values, leaving those allocations out of the outer totals.
        t_held = 0;
        t_peak = 0;
        t_counting = true;
        t_made = 0;
        t_bytes = 0;
        t_refused = refused;
    }
    ~CountingScope()
    {
        t_counting = m_counting;
        t_made = m_made;
        t_bytes = m_bytes;
        t_refused = m_refused;
        t_held = m_held;
        t_peak = m_peak;
    }
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

    // These read the live thread-locals, so they report this scope's figures only while it exists.
    size_t made() const noexcept { return t_made; }
    size_t bytes() const noexcept { return t_bytes; }
    size_t peak() const noexcept { return static_cast<size_t>(t_peak); }

private:
    bool m_counting;
    size_t m_made;
    size_t m_bytes;
    size_t m_refused;
    int64_t m_held;
    int64_t m_peak;
};

} // namespace

namespace TestSupport {

Allocations countAllocations(const std::function<void()>& body)
{
    const CountingScope scope(0);
    body();
    // The result is built before scope is destroyed and the previous counters return.
    return {scope.made(), scope.bytes(), scope.peak()};
}

bool runWithAllocationRefused(size_t nth, const std::function<void()>& body)
{
    const CountingScope scope(nth);
    body();
    // If body made fewer than nth allocations, nothing was refused and this is false.
    return scope.made() >= nth;
}

void runWithEveryAllocationRefused(const std::function<void()>& body)
{
    const CountingScope scope(kEveryAllocation);
    body();
}

} // namespace TestSupport

void* operator new(size_t size)
{
    // Throws std::bad_alloc whether the allocation was refused or malloc failed, without calling a
    // new-handler.
    return allocateOrThrow(size, 0);
}
void* operator new[](size_t size)
{
    return allocateOrThrow(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<size_t>(alignment));
}

// These give back to free what the forms above took from malloc. g++ at -O2, inlining one where
// an object made by operator new is deleted, takes that for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    // Every delete form ignores size and alignment, since free takes blocks from both malloc and
    // aligned_alloc.
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, size_t) noexcept
{
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void* block, size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void* block, size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(block);
}
#pragma GCC diagnostic pop
