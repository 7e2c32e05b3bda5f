#pragma once

#include <cstdint>

namespace QuorImageSdk::Threading {

// The CPUs that the calling thread may run on (its affinity, which `taskset` or a container's CPU
// set narrows), read at each call; std::thread::hardware_concurrency() when the system does not
// say.
uint32_t usableCpuCount() noexcept;

} // namespace QuorImageSdk::Threading
