#pragma once

#include <cstddef>
#include <functional>

// A program that links this replaces operator new (every form) with one that can refuse a chosen
// allocation of the calling thread, as a machine short of memory would: the throwing forms throw
// std::bad_alloc and the nothrow forms return null. Allocations of other threads, and of this
// thread outside the calls below, are never refused or counted. Memory comes from malloc.
namespace TestSupport {

// What the calling thread allocates while body runs: how many blocks, and their bytes in all; and
// the peak of what it holds, as the allocator counts it: the most bytes (each block's usable size
// and 32 more for the allocator's own) of the blocks it allocated in body and had not freed, less
// those of older blocks it freed in body, at any moment of body.
struct Allocations {
    size_t count = 0;
    size_t bytes = 0;
    size_t peak = 0;
};
Allocations countAllocations(const std::function<void()>& body);

// Runs body with the calling thread's allocation number nth (from 1, counted from the start of
// body) refused; true when body reached that allocation.
bool runWithAllocationRefused(size_t nth, const std::function<void()>& body);

// Runs body with every allocation of the calling thread refused.
void runWithEveryAllocationRefused(const std::function<void()>& body);

} // namespace TestSupport
