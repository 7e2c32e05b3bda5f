// The stand-in in a forked child. As under the CUDA runtime, a child of a process that made a
// context cannot use it: the threads that ran that process's streams, blocks and stack trimming are
// not in the child, and a lock one of them held at the fork stays held there. Every runtime call of
// such a child fails with cudaErrorInitializationError before it touches anything the parent left
// (cudaGetErrorName, cudaGetErrorString and the last-error calls still answer), so that nothing the
// child does, its exit included, waits for a thread that is not there. A child of a process that
// never made a context, or a child that execs, starts the stand-in afresh.
#pragma once

namespace cudacpu::detail {

// Whether this process is a forked child of one that had made a context.
bool forkedFromContext();

// Records that the process has a context from now on: called by every runtime call that needs a
// device, once the call is past its checks and before it makes or takes anything.
void noteContext();

} // namespace cudacpu::detail
