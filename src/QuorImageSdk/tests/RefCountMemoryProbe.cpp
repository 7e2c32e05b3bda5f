/*
 * Implements allocateRefCount and freeRefCount over malloc and free, counting each call in
 * RefCountMemoryProbe's atomics and letting a test make one allocation return null.
 */
#include "RefCountMemoryProbe.h"

#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdlib>

std::atomic<int> RefCountMemoryProbe::allocations{0};
std::atomic<int> RefCountMemoryProbe::frees{0};
std::atomic<bool> RefCountMemoryProbe::failNextAllocation{false};

namespace QuorImageSdk {

void* allocateRefCount(size_t size) noexcept
{
    // exchange clears the flag as it reads it, so only one allocation is refused, and that one is
    // not counted.
    if (RefCountMemoryProbe::failNextAllocation.exchange(false)) {
        return nullptr;
    }
    ++RefCountMemoryProbe::allocations;
    return std::malloc(size);
}

void freeRefCount(void* counter) noexcept
{
    ++RefCountMemoryProbe::frees;
    std::free(counter);
}

} // namespace QuorImageSdk
