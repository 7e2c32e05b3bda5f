#pragma once

#include <cstddef>

namespace QuorImageSdk::Plugin {

// The objects that a failed dlopen left in the process. When the loader fails after it relocated a
// library (an allocation refused while it records the library's address ranges, say), it cannot
// take back a library that relocation marked never to be unloaded: the library stays mapped with
// its initialisers never run, and the next dlopen of it "succeeds" without running them. None of
// these calls allocates; they assume that no other thread loads libraries meanwhile, as the host's
// loading operations do.

// The number of objects loaded in the process.
size_t loadedObjectCount() noexcept;

// After a dlopen that failed, given the count taken just before it: when objects were left, notes
// the first of them for the rest of the process (the loader never unloads it).
void noteObjectsLeftByFailedLoad(size_t countBefore) noexcept;

// The name of the first object a failed dlopen left half-loaded, or null when none did.
const char* halfLoadedObject() noexcept;

} // namespace QuorImageSdk::Plugin
