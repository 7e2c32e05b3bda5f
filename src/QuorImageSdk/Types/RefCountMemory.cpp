// The counter memory of SharedPtr. Kept alone in this unit so that a test program can link its
// own pair of these two functions in place of this one (to simulate a failed allocation).
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdlib>

namespace QuorImageSdk {

void* allocateRefCount(size_t size) noexcept
{
    return std::malloc(size);
}

void freeRefCount(void* counter) noexcept
{
    std::free(counter);
}

} // namespace QuorImageSdk
