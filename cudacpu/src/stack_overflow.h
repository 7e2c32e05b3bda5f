// A kernel's thread that overflows its fiber stack faults on the stack's guard page; this turns
// that fault into a line on standard error naming the kernel, the block and the thread, before the
// fault ends the process as it would have. Faults elsewhere go on to the action installed before, as
// the kernel would have delivered them there (fault_forwarding.h).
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

    // Readies the calling thread, the one that runs the blocks, so that an overflow on it is named:
    // the handler is installed once for the process, and the thread gets this stack for it unless
    // it has one. Costs a test after the first call; when the memory cannot be had, an overflow
    // stays a plain fault.
    void ready();
    // Takes the stack from the thread: the same thread, as it ends; the next ready() readies the
    // thread that calls it.
    void release();

private:
    bool m_ready = false;
    std::unique_ptr<char[]> m_memory; // set while the thread handles signals on it
};

} // namespace cudacpu::detail
