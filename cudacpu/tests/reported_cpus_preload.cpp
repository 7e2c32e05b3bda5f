// Preloaded into a test program (LD_PRELOAD): sched_getaffinity reports CPUs 0 to N - 1 as usable,
// N from CUDACPU_TEST_REPORTED_CPUS (REPORTED_CPUS when unset, 1024 unless the build sets it), so
// that the CPU stand-in sizes itself as on a host of that many CPUs.
#include <sched.h>

#include <cerrno>
#include <cstdlib>

extern "C" int sched_getaffinity(pid_t, std::size_t size, cpu_set_t* set)
{
    const char* reported = std::getenv("CUDACPU_TEST_REPORTED_CPUS");
#if !defined(REPORTED_CPUS)
#define REPORTED_CPUS 1024
#endif
    const long cpus = reported != nullptr ? std::strtol(reported, nullptr, 10) : REPORTED_CPUS;
    if (cpus < 1 || CPU_ALLOC_SIZE(cpus) > size) {
        errno = EINVAL;
        return -1;
    }
    CPU_ZERO_S(size, set);
    for (long cpu = 0; cpu < cpus; ++cpu)
        CPU_SET_S(static_cast<std::size_t>(cpu), size, set);
    return 0;
}
