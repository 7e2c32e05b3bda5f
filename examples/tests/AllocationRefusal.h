// Refuses one allocation of the process, counted on every thread from the moment a test arms the
// count: the C library's allocation functions are replaced (operator new reaches them too), so the
// program that links this file must run without AddressSanitizer and ThreadSanitizer, which own
// them. Built under a sanitizer, the functions are not replaced and nothing is counted.
#pragma once

namespace RoadTest {

// Whether the allocation functions are replaced in this build.
bool refusesAllocations();

// Which allocations a refusal counts.
enum class CountedAllocations {
    All,
    // Those made on other threads than the one that armed the count (a stream's, a worker's).
    OffThread,
};

// Counts the allocations made from now on and refuses the `refused`-th of those `counted` (from 1;
// 0 refuses none).
void armAllocationRefusal(long refused, CountedAllocations counted = CountedAllocations::All);
// Counts the allocations made from now on and refuses every one of them, on every thread.
void armEveryAllocationRefusal();
// Stops counting; the allocations counted since armAllocationRefusal.
long disarmAllocationRefusal();
// The allocations made off the arming thread between the last arming and disarming.
long offThreadAllocations();

// While one lives, the allocations of its thread are neither counted nor refused (see
// UncountedDlopen.cpp).
class UncountedAllocations {
public:
    UncountedAllocations() noexcept;
    ~UncountedAllocations();
    UncountedAllocations(const UncountedAllocations&) = delete;
    UncountedAllocations& operator=(const UncountedAllocations&) = delete;
};

} // namespace RoadTest
