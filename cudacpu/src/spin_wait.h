// Waiting briefly by spinning before a thread goes to sleep, only where it pays. Launches tend to
// come in runs (a frame goes through several kernels, a test launches and then synchronizes): a
// thread that is still awake when the next piece of work arrives takes it at once, while waking a
// sleeping one costs tens to hundreds of microseconds. But a spinning thread holds a core that
// another thread may need, the stand-in's own or another process's (a neighbour on the same cores):
// so a thread spins only while the stand-in's awake threads leave a usable CPU idle, and yields its
// core between looks, so that any other runnable thread of the machine on that core runs first.
#pragma once

#include <sched.h>

#include <atomic>
#include <chrono>

namespace cudacpu::detail {

inline constexpr std::chrono::microseconds kSpinWindow{100};

unsigned usableCpus(); // worker_pool.h

// The stand-in's threads that run work or spin: workers running items, threads spinning here.
inline std::atomic<unsigned> g_awakeThreads{0};

// Counts the calling thread as awake for its lifetime.
class AwakeThread {
public:
    AwakeThread() noexcept { g_awakeThreads.fetch_add(1, std::memory_order_relaxed); }
    ~AwakeThread() { g_awakeThreads.fetch_sub(1, std::memory_order_relaxed); }
    AwakeThread(const AwakeThread&) = delete;
    AwakeThread& operator=(const AwakeThread&) = delete;
};

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready()` holds or the spin window has passed; returns whether it holds. It does not
// spin at all while the stand-in's awake threads take every usable CPU. The caller then blocks as
// it would have without spinning.
template <class Ready>
bool spinUntil(const Ready& ready)
{
    if (ready())
        return true;
    const AwakeThread awake;
    if (g_awakeThreads.load(std::memory_order_relaxed) > usableCpus())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + kSpinWindow;
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
        if (i % 16 == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            // Another runnable thread on this core runs first; with none, it returns at once.
            sched_yield();
        } else {
            cpuRelax();
        }
    }
}

} // namespace cudacpu::detail
