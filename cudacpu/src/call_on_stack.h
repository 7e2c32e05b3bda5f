// A call made on another stack, for a signal handler that must run something off the stack it was
// delivered on.
#pragma once

namespace cudacpu::detail {

// Calls fn(arg) with the stack pointer at `top` (16-byte aligned) and returns on the caller's stack.
// The unwind information of the call leads from fn's frames back to the caller's.
extern "C" void cudacpu_call_on_stack(void* arg, void* top, void (*fn)(void* arg));

} // namespace cudacpu::detail
