// What a thread arriving at __syncthreads() reads and changes when it parks on the fast path,
// which is written in assembly (x86-64 builds without sanitizers): the block scheduler keeps all
// of it here, in one place with a fixed layout.
#pragma once

#include <cstddef>

#include "cudacpu/detail/exec_state.h"
#include "fiber_context.h"

namespace cudacpu::detail {

class BlockScheduler;

// The tracked thread a runner fiber runs, and its index.
struct RunnerThread {
    unsigned thread = 0;
    uint3 index{0, 0, 0};
};

struct alignas(64) SyncState {
    FiberContext* machines = nullptr; // the machine context of each runner (0 is main)
    const RunnerThread* runners = nullptr;
    unsigned* runQueue = nullptr;  // runners that can go on: [runHead, runTail)
    unsigned* atBarrier = nullptr; // runners waiting at the barrier: the first `arrived`
    ExecState* exec = nullptr;     // the calling OS thread's view of the running thread
    BlockScheduler* owner = nullptr;
    unsigned runHead = 0;
    unsigned runTail = 0;
    unsigned arrived = 0;
    unsigned alive = 0;         // threads not yet returned
    unsigned current = 0;       // the runner running now
    unsigned currentThread = 0; // the thread it runs
    bool aborted = false;       // the block has failed: waiting threads unwind
};

// The assembly relies on these.
static_assert(sizeof(FiberContext) == 64 || !kCanParkFibers);
static_assert(sizeof(RunnerThread) == 16 && offsetof(RunnerThread, index) == 4);
static_assert(offsetof(ExecState, threadIndex) == 0 && sizeof(uint3) == 12);
static_assert(offsetof(SyncState, runners) == 8 && offsetof(SyncState, runQueue) == 16 &&
              offsetof(SyncState, atBarrier) == 24 && offsetof(SyncState, exec) == 32 &&
              offsetof(SyncState, owner) == 40 && offsetof(SyncState, runHead) == 48 &&
              offsetof(SyncState, runTail) == 52 && offsetof(SyncState, arrived) == 56 &&
              offsetof(SyncState, alive) == 60 && offsetof(SyncState, current) == 64 &&
              offsetof(SyncState, currentThread) == 68 && offsetof(SyncState, aborted) == 72);

// Waits at __syncthreads() for the thread running on `state`'s scheduler. The usual arrival (not
// the last one, a released thread ready to go on, the block not failed) parks the caller and
// continues the next runner without leaving assembly; any other goes to syncSlowly().
extern "C" void cudacpu_sync_threads(SyncState* state);
// The rest of __syncthreads(), in C++.
extern "C" void cudacpu_sync_slowly(SyncState* state);

} // namespace cudacpu::detail
