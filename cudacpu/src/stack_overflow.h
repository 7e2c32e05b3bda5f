// A kernel's thread that overflows its fiber stack faults on the stack's guard page; this turns
// that fault into a line on standard error naming the kernel, the block and the thread, before the
// fault ends the process as it would have. Faults elsewhere go to the handler installed before.
#pragma once

namespace cudacpu::detail {

// Readies the calling thread, which is about to run blocks, so that an overflow on it is named: the
// handler is installed once for the process, and the thread gets a stack of its own for it (kept
// if it has one). Costs a thread-local check after the first call; when the memory cannot be had,
// an overflow stays a plain fault.
void nameStackOverflows();

} // namespace cudacpu::detail
