// A kernel's thread that overflows its fiber stack faults on the stack's guard page. With
// CUDACPU_NAME_STACK_OVERFLOWS=1 in the environment when the first thread runs blocks, this turns
// that fault into a line on standard error naming the kernel, the block and the thread, before the
// fault ends the process as it would have; faults elsewhere go on to the action installed before
// (fault_forwarding.h). Otherwise the stand-in installs no handler and gives its threads no
// alternate stack: a process-wide handler cannot pass every fault on to the host's handlers exactly
// as they would get it without the stand-in (a host's SA_ONSTACK handler installed after it runs on
// the stand-in's alternate stack on a kernel's thread), so naming is asked for, never imposed.
#pragma once

#include <memory>

namespace cudacpu::detail {

// The stack the fault handler runs on for one thread that runs blocks: the thread's own stack has
// no room left when it overflowed.
class SignalStack {
public:
    SignalStack() = default;
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

    // Readies the calling thread, the one that runs the blocks, so that an overflow on it is named
    // when naming is asked for: the handler is installed once for the process, and the thread gets
    // this stack for it unless it has one. Costs a test after the first call; when naming is not
    // asked for or the memory cannot be had, an overflow stays a plain fault.
    void ready();

private:
    bool m_ready = false;
    std::unique_ptr<char[]> m_memory; // set while the thread handles signals on it
};

} // namespace cudacpu::detail
