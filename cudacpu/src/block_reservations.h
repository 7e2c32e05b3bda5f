// What a launch reserves for its blocks before it is queued: every thread that may run them (the
// pool's workers and the stream's own thread) holds what a block of the launch's shape takes, so
// that running the blocks asks the system for nothing and a launch that cannot have it fails at
// once, leaving the device as it was.
//
// A reservation never waits for blocks that run. A thread whose scheduler holds less than a launch
// needs gets a new, larger scheduler built aside; the thread takes it up before the next chunk of
// blocks it runs and then frees the one it replaces.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "block_scheduler.h"

namespace cudacpu::detail {

// The block scheduler of one thread that runs blocks: a worker of the pool or a stream's thread.
class SchedulerSlot {
public:
    SchedulerSlot() = default;
    SchedulerSlot(const SchedulerSlot&) = delete;
    SchedulerSlot& operator=(const SchedulerSlot&) = delete;

    // Makes the slot hold blocks of `shape` as well as of every shape reserved before; throws
    // std::bad_alloc, leaving the slot as it was, when the memory cannot be had. Any thread may
    // call it at any time; it waits for nothing but other reservations' bookkeeping.
    void reserve(const BlockShape& shape);
    // The scheduler for the next blocks the slot's thread runs, holding every shape reserved before
    // the call. Only the slot's thread calls it, between blocks.
    BlockScheduler& take();
    // Frees the schedulers: the slot's thread, as it ends.
    void release();

private:
    std::mutex m_mutex;                        // guards m_held and m_pending, briefly
    BlockShape m_held;                         // what every block shape reserved so far takes
    std::unique_ptr<BlockScheduler> m_pending; // built for m_held, not yet taken up
    std::atomic<bool> m_hasPending{false};
    std::unique_ptr<BlockScheduler> m_current; // the thread's own: only the slot's thread touches it
};

// Makes the workers' slots and `stream` (the slot of the launch's stream) hold blocks of `shape`;
// false, with what was reserved kept for later launches, when the memory cannot be had.
bool reserveBlocks(SchedulerSlot& stream, const BlockShape& shape);

// The slot of the worker with parallelFor's `participant` number (from 1); it exists once a launch
// has reserved.
SchedulerSlot& workerSlot(unsigned participant);

} // namespace cudacpu::detail
