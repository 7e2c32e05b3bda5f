// Waiting briefly by spinning before a thread goes to sleep. Launches tend to come in runs (a
// frame goes through several kernels, a test launches and then synchronizes): a thread that is
// still awake when the next piece of work arrives takes it at once, while waking a sleeping one
// costs tens to hundreds of microseconds, most of all on virtual machines.
#pragma once

#include <chrono>

namespace cudacpu::detail {

inline constexpr std::chrono::microseconds kSpinWindow{100};

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready()` holds or the spin window has passed; returns whether it holds. The caller
// then blocks as it would have without spinning.
template <class Ready>
bool spinUntil(const Ready& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + kSpinWindow;
    for (unsigned i = 1;; ++i) {
        if (ready())
            return true;
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= deadline)
            return false;
        cpuRelax();
    }
}

} // namespace cudacpu::detail
