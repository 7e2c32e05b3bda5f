// SharedPtr's counter memory in this test program comes from the allocation functions that
// RefusedAllocations.h replaces, so that a test that refuses an allocation of its thread refuses a
// counter too.
#include "QuorImageSdk/Types/SharedPtr.h"

#include <new>

namespace QuorImageSdk {

void* allocateRefCount(size_t size) noexcept
{
    return ::operator new(size, std::nothrow);
}

void freeRefCount(void* counter) noexcept
{
    ::operator delete(counter);
}

} // namespace QuorImageSdk
