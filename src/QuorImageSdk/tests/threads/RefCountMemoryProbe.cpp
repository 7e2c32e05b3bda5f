/*
 * Defines the probe's counters and supplies SharedPtr's counter memory functions, which count
 * allocations and frees and can fail one allocation on request.
 */
#include "RefCountMemoryProbe.h"

#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdlib>

std::atomic<int> TestSupport::RefCountMemoryProbe::allocations{0};
std::atomic<int> TestSupport::RefCountMemoryProbe::frees{0};
std::atomic<bool> TestSupport::RefCountMemoryProbe::failNextAllocation{false};

namespace QuorImageSdk {

void* allocateRefCount(size_t size) noexcept
{
    // exchange clears the flag as it reads it, so exactly one request fails; a failed request is
    // not counted.
    if (TestSupport::RefCountMemoryProbe::failNextAllocation.exchange(false)) {
        return nullptr;
    }
    ++TestSupport::RefCountMemoryProbe::allocations;
    return std::malloc(size);
}

void freeRefCount(void* counter) noexcept
{
    ++TestSupport::RefCountMemoryProbe::frees;
    std::free(counter);
}

} // namespace QuorImageSdk
