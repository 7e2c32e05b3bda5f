// What a launch reserves for its blocks before it is queued: every worker of the pool that may run
// them (those the pool wants when it is queued) holds what a block of the launch's shape takes, and
// the pool of fiber stacks they share has stacks for all its threads, so that running the blocks
// asks the system for nothing and a launch that cannot have it fails at once, leaving the device
// as it was.
//
// A reservation never waits for blocks that run. It grows a thread's scheduler in place while the
// thread runs no block on it (the thread waits for that before its next chunk of blocks); while
// the thread runs blocks, a new, larger scheduler is built aside, which the thread takes up before
// its next chunk, freeing the one it replaces.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "block_scheduler.h"
#include "stack_overflow.h"

namespace cudacpu::detail {

// The block scheduler of one worker of the pool.
class SchedulerSlot {
public:
    SchedulerSlot() = default;
    SchedulerSlot(const SchedulerSlot&) = delete;
    SchedulerSlot& operator=(const SchedulerSlot&) = delete;

    // Makes the slot hold blocks of `shape` as well as of every shape reserved before; throws
    // std::bad_alloc, with what the slot held kept, when the memory cannot be had. Any thread may
    // call it at any time; it waits for nothing but other reservations' bookkeeping.
    void reserve(const BlockShape& shape);
    // The scheduler for the next chunk of blocks the slot's thread runs, holding every shape
    // reserved before the call; finish() ends the chunk. Only the slot's thread calls them.
    BlockScheduler& take();
    void finish();

private:
    void growInPlace(BlockScheduler& scheduler, std::unique_ptr<BlockScheduler> lent, const BlockShape& wanted);

    std::mutex m_mutex; // guards what follows but m_current's scheduler, briefly
    std::condition_variable m_grown;
    BlockShape m_held;                         // what the newest scheduler holds
    std::unique_ptr<BlockScheduler> m_pending; // the newest when set: built aside, not taken up yet
    std::unique_ptr<BlockScheduler> m_current; // the one the slot's thread runs blocks on
    SignalStack m_signalStack;                 // the slot's thread's, for a fault on a fiber stack
    bool m_running = false;                    // the slot's thread runs blocks on m_current
    bool m_growing = false;                    // a reservation grows the newest scheduler in place
};

// Makes the slots of the first `workers` workers hold blocks of `shape`; false, with what was
// reserved kept for later launches, when the memory cannot be had.
bool reserveBlocks(const BlockShape& shape, unsigned workers);

// The slot of the worker numbered `worker` (from 0); it exists once a launch has reserved.
SchedulerSlot& workerSlot(unsigned worker);

} // namespace cudacpu::detail
