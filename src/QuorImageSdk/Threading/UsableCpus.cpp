#include "QuorImageSdk/Threading/detail/UsableCpus.h"

#include <cerrno>
#include <cstddef>
#include <sched.h>
#include <thread>

namespace QuorImageSdk::Threading {

namespace {

// The CPUs in the calling thread's affinity mask of `cpus` CPUs; 0 when the mask cannot be read
// (errno says why: EINVAL when the system has more CPUs than the mask holds).
int affinityCount(int cpus) noexcept
{
    cpu_set_t* const set = CPU_ALLOC(cpus);
    if (set == nullptr) {
        return 0;
    }
    const size_t bytes = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(bytes, set);
    const int count = sched_getaffinity(0, bytes, set) == 0 ? CPU_COUNT_S(bytes, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    errno = error;
    return count;
}

} // namespace

uint32_t usableCpuCount() noexcept
{
    // A mask of CPU_SETSIZE CPUs needs no allocation; a larger one is asked for only on a machine
    // with more CPUs than that.
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    for (int cpus = 2 * CPU_SETSIZE; count == 0 && errno == EINVAL && cpus <= (1 << 20); cpus *= 2) {
        count = affinityCount(cpus);
    }
    return count > 0 ? static_cast<uint32_t>(count) : std::thread::hardware_concurrency();
}

} // namespace QuorImageSdk::Threading
