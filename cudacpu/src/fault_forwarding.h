// The stand-in's SIGSEGV action, installed only when overflow naming is asked for
// (stack_overflow.h), sits over the one the host installed before it. A fault the stand-in does
// not handle itself goes on to that kept action as the kernel would have delivered it there: with
// its flags (SA_SIGINFO, SA_NODEFER, SA_RESETHAND), its mask, and on the stack it asked for (the
// thread's alternate stack only for SA_ONSTACK on a host thread that has one; otherwise the stack
// of the code that faulted, never the stand-in's own alternate stack). A handler the host installs
// later over the stand-in's and that chains to it, as crash reporters do, gets the kept action
// called once, from its own frame, as it would have called it itself.
#pragma once

#include <signal.h>

namespace cudacpu::detail {

using FaultHandler = void (*)(int signal, siginfo_t* info, void* context);

// Installs `handler` for SIGSEGV, keeping the action it replaces. Call once per process.
void installFaultHandler(FaultHandler handler);

// From `handler`: delivers the fault to the kept action as the kernel would have. A handler may
// return (the faulting instruction runs again), leave by longjmp, or end the process.
void forwardFault(int signal, siginfo_t* info, void* context);

// From `handler`: puts back the kept action (the default one when the kept action ignores the
// fault or has been reset), so that the faulting instruction, run again, goes where it would have
// gone without the stand-in.
void restoreKeptAction();

// Marks the calling thread as one of the stand-in's, once the handler is installed: a host handler
// never runs on its alternate stack, which is the stand-in's (or a sanitizer's). A thread whose mark
// cannot be recorded is taken for a host thread.
void markStandInThread();

} // namespace cudacpu::detail
