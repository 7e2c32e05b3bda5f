// The machine context of a fiber and the switch between two of them. The switch keeps exactly
// the registers a function call must preserve; it leaves the floating-point control state alone,
// since every fiber of an OS thread runs kernel code under the same rounding and exception modes.
#pragma once

#include <cstddef>

namespace cudacpu::detail {

struct FiberContext {
    void* sp = nullptr; // where the fiber's saved registers are while it does not run
#if !defined(__x86_64__)
    void (*entry)(void*) = nullptr;
    void* arg = nullptr;
#endif
};

// A context that calls entry(arg) on the stack below `top` when it is first switched to. `entry`
// must never return: it leaves by switching away for the last time.
FiberContext makeFiberContext(char* top, std::size_t size, void (*entry)(void*), void* arg);

// Saves the running fiber into `from` and continues `to`; returns when something switches back.
#if defined(__x86_64__)
extern "C" void cudacpu_switch_fiber(void** saveSp, void* toSp);
inline void switchFiber(FiberContext& from, FiberContext& to)
{
    cudacpu_switch_fiber(&from.sp, to.sp);
}
#else
void switchFiber(FiberContext& from, FiberContext& to);
#endif

} // namespace cudacpu::detail
