/*
 * Atomic counter adds for SharedPtr on plain int32_t memory, returning fetch_add's prior value
 * plus delta.
 */
#include "QuorImageSdk/Types/SharedPtr.h"

#include <atomic>

namespace QuorImageSdk {

int32_t atomicAddFetch(int32_t* counter, int32_t delta) noexcept
{
    return std::atomic_ref<int32_t>(*counter).fetch_add(delta, std::memory_order_seq_cst) + delta;
}

} // namespace QuorImageSdk
