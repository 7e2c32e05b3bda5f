// Refuses one allocation of the process, counted on every thread from the moment a test arms the
// count: the C library's allocation functions are replaced (operator new reaches them too), so the
// program that links this file must run without AddressSanitizer and ThreadSanitizer, which own
// them. Built under a sanitizer, the functions are not replaced and nothing is counted.
#pragma once

namespace RoadTest {

// Whether the allocation functions are replaced in this build.
bool refusesAllocations();

// Counts the allocations made from now on, in every thread, and refuses the `refused`-th (from 1;
// 0 refuses none).
void armAllocationRefusal(long refused);
// Stops counting; the allocations counted since armAllocationRefusal.
long disarmAllocationRefusal();

} // namespace RoadTest
