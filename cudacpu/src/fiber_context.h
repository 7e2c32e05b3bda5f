// The machine context of a fiber and the switch between two of them. The switch keeps exactly
// the registers a function call must preserve; it leaves the floating-point control state alone,
// since every fiber of an OS thread runs kernel code under the same rounding and exception modes.
#pragma once

#include <cstddef>

namespace cudacpu::detail {

#if defined(__x86_64__)
// A parked fiber's stack pointer, the address it continues at and its callee-saved registers (rbx,
// rbp, r12 to r15), in one cache line: a switch reads nothing of the stack it continues on.
struct alignas(64) FiberContext {
    void* sp = nullptr; // as when the call that parked the fiber has returned
    void* pc = nullptr;
    void* registers[6] = {};
};
inline constexpr bool kCanParkFibers = true;
#else
struct FiberContext {
    void* sp = nullptr;
    void (*entry)(void*) = nullptr;
    void* arg = nullptr;
};
inline constexpr bool kCanParkFibers = false;
#endif

// A context that calls entry(arg) on the stack below `top` when it is first switched to. `entry`
// must never return: it leaves by switching away for the last time.
FiberContext makeFiberContext(char* top, std::size_t size, void (*entry)(void*), void* arg);

// Saves the running fiber into `from` and continues `to`; returns when something switches back.
#if defined(__x86_64__)
extern "C" void cudacpu_switch_fiber(FiberContext* from, const FiberContext* to);
inline void switchFiber(FiberContext& from, const FiberContext& to)
{
    cudacpu_switch_fiber(&from, &to);
}
#else
void switchFiber(FiberContext& from, FiberContext& to);
#endif

// The contexts of a park: the running fiber is saved into `from` and `to` continues (they may be
// the same context).
struct ParkPlan {
    FiberContext* from;
    FiberContext* to;
};
using ParkPlanner = ParkPlan (*)(void* arg) noexcept;

// The rest is defined where kCanParkFibers holds.

// Calls plan(arg) on the stack below `stackTop` (16-byte aligned), then parks the calling fiber in
// plan.from and continues plan.to. Nothing of the choice stays on the fiber's stack: the frames of
// its callers are all it keeps while parked, and they are not touched until it runs again.
extern "C" void cudacpu_park_fiber(void* arg, void* stackTop, ParkPlanner plan);

// Makes the parked context `c` call cudacpu_fiber_resume_throw() when it continues, as if from
// the call that parked it, so that the exception unwinds the fiber's own frames.
void throwWhenContinued(FiberContext& c);
// Defined by the owner of the fibers; must throw.
extern "C" [[noreturn]] void cudacpu_fiber_resume_throw();

} // namespace cudacpu::detail
