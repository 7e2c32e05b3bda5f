// Host memory refused to the calling thread, as a process short of memory refuses it. This test
// program replaces the global allocation functions and the counter memory of SharedPtr
// (RefusedAllocations.cpp): a test counts the allocations a call makes on its thread, then refuses
// each of them in turn. Other threads are never refused.
#pragma once

#include <cstdint>

namespace TestSupport {

// Counts the calling thread's allocations from now on, and refuses the refused-th of them (1 is
// the next; 0 refuses none), once.
void startCountingAllocations(std::uint64_t refused = 0);
// The calling thread's allocations since startCountingAllocations; counting stops.
std::uint64_t stopCountingAllocations();

// Counts the allocations body makes on the calling thread.
template <typename Body>
std::uint64_t allocationsOf(Body&& body)
{
    startCountingAllocations();
    body();
    return stopCountingAllocations();
}

// Runs body with the refused-th of its allocations on the calling thread refused; returns whether
// body reached that allocation.
template <typename Body>
bool withAllocationRefused(std::uint64_t refused, Body&& body)
{
    startCountingAllocations(refused);
    body();
    return stopCountingAllocations() >= refused;
}

} // namespace TestSupport
