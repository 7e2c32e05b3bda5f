// The worker threads that run the blocks of launches. The thread that asks for work joins in, so a
// launch progresses even while every worker is busy with another stream's launch.
#pragma once

#include <cstdint>

namespace cudacpu::detail {

// One item of a parallelFor: `participant` is 0 on the calling thread and 1 + the worker's index
// on a worker, so that the items may use state kept for each thread that runs them.
using ItemBody = void (*)(void* context, std::uint64_t item, unsigned participant);

// Runs body(context, i, participant) for every i in [0, count), spread over the workers and the
// calling thread, and returns when all calls have returned. `body` must not throw. It takes no
// memory that it cannot do without: when it cannot hand the items to the workers, the calling
// thread runs them all. Every call runs in the default floating-point environment, as device
// code computes; the calling thread's own is kept.
void parallelFor(std::uint64_t count, ItemBody body, void* context);

// Makes the pool on the first call (its workers start as the system lets them); throws
// std::bad_alloc, leaving none, when its memory cannot be had. A launch makes it before it is
// queued, so that the stream's thread, where nothing could report the failure, never has to.
void makeWorkerPool();

// The CPUs the calling thread may run on (its affinity mask, as a CPU set or a container limits
// it), at least 1.
unsigned usableCpus();

// The most workers the pool starts: one per CPU usable when first asked, up to kMaxWorkerThreads,
// so that what the workers hold (threads, their blocks' stacks and memory) does not grow with a
// large host.
unsigned workerLimit();

// The multiprocessors the device reports: one per CPU usable when first asked, up to
// kMaxMultiprocessors, so that the room it reports is room the stand-in holds.
unsigned multiprocessorCount();

// The worker threads started: workerLimit(), or fewer while the system refuses threads. A
// parallelFor starts those missing before it hands out its items, so the pool is whole again once
// threads can be had.
unsigned workerCount();

} // namespace cudacpu::detail
