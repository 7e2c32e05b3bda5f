// What the fault tests read of a signal's context.
#pragma once

#include <ucontext.h>

namespace TestSupport {

// The stack pointer of the code that took the signal.
inline const char* stackPointer(const ucontext_t& context)
{
#if defined(__x86_64__)
    return reinterpret_cast<const char*>(context.uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const char*>(context.uc_mcontext.sp);
#else
#error "the stack pointer of a signal's context is read for x86-64 and AArch64 only"
#endif
}

} // namespace TestSupport
