// The global allocation functions and SharedPtr's counter memory of this test program, which
// refuse the allocation a test asks them to (RefusedAllocations.h).
#include "RefusedAllocations.h"

#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Per-thread state, so counting and refusal on one thread never touch allocations made by other
// threads.
thread_local bool t_counting = false;
thread_local std::uint64_t t_made = 0;
thread_local std::uint64_t t_refused = 0;

// Counts each allocation while counting is on and reports whether this one is refused: with
// refused 3, the third call returns true. Refused 0 never matches, since the count is at least 1
// after the increment, and a match happens once because the count keeps rising.
bool refuseThis() noexcept
{
    if (!t_counting) {
        return false;
    }
    ++t_made;
    return t_made == t_refused;
}

void* allocate(std::size_t size, std::size_t alignment) noexcept
{
    if (refuseThis()) {
        return nullptr;
    }
    // A zero-byte request becomes one byte, so malloc returns a real block rather than possibly
    // null, which callers would take for a refusal.
    size = size == 0 ? 1 : size;
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 64 becomes 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    if (void* memory = allocate(size, alignment)) {
        return memory;
    }
    // The throwing forms of operator new report a refusal as bad_alloc, while the nothrow forms
    // below hand back the null.
    throw std::bad_alloc();
}

} // namespace

namespace TestSupport {

void startCountingAllocations(std::uint64_t refused)
{
    t_made = 0;
    t_refused = refused;
    t_counting = true;
}

std::uint64_t stopCountingAllocations()
{
    // Counting is switched off before the count is returned, so later allocations on this thread
    // are neither counted nor refused.
    t_counting = false;
    return t_made;
}

} // namespace TestSupport

namespace QuorImageSdk {

void* allocateRefCount(size_t size) noexcept
{
    // Alignment 0 takes the malloc path, and a refused counter comes back null like any other
    // refused allocation on this thread.
    return allocate(size, 0);
}

void freeRefCount(void* counter) noexcept
{
    std::free(counter);
}

} // namespace QuorImageSdk

void* operator new(std::size_t size)
{
    return allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

// These give back to free what the replacements above took from malloc. g++ at -O2, inlining one
// where an object made by operator new is deleted, takes that for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    // Every block here came from malloc or aligned_alloc, and free releases both, so the size and
    // alignment arguments go unused.
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
