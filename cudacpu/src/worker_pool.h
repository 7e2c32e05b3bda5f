// The worker threads that run the blocks of launches and the pieces of copies and fills. Work is
// posted to them and completes on them: nothing waits for it, and the worker that completes an
// operation starts its stream's next one (streams.h), so that a launch passes from the host to one
// worker and back.
//
// Each device holds the room it reports: at most that many workers run its blocks at once, and the
// pool has a worker for every block of every device's room plus kCopyWorkers, so that a device's
// resident blocks run at once whatever the other devices run, and copies go on beside rooms full of
// blocks that wait for them. Workers take blocks before copies, the jobs of each kind in turn.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace cudacpu::detail {

// Work the workers run as `count` items, each once, on whichever worker claims it; the worker that
// completes the last item calls finished(). The workers hold the job while they run its items.
class PoolJob {
public:
    // Items that any worker may run (the pieces of a copy or a fill).
    explicit PoolJob(std::uint64_t count)
        : PoolJob(count, -1, 0, 0)
    {
    }
    // Blocks of `device`: at most `room` workers run them at once, each one of the first `workers`
    // (those whose slots were reserved for them).
    PoolJob(std::uint64_t count, int device, unsigned room, unsigned workers)
        : m_count(count)
        , m_device(device)
        , m_room(room)
        , m_workers(workers)
    {
    }
    virtual ~PoolJob() = default;
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;

    // Runs item `item` on the worker numbered `worker` (from 0), so that items may use state kept
    // for each worker. Must not throw.
    virtual void runItem(std::uint64_t item, unsigned worker) = 0;
    // Called once, after every item has returned.
    virtual void finished() = 0;

private:
    friend class Pool;
    const std::uint64_t m_count;
    const int m_device; // negative: not held to a device's room
    const unsigned m_room;
    const unsigned m_workers;
    std::uint64_t m_next = 0; // the next item to claim; the pool's, under its mutex
    std::atomic<std::uint64_t> m_done{0};
    // The pool's list of jobs of the job's kind with items left to claim, and its hold on the job
    // while listed.
    PoolJob* m_previousListed = nullptr;
    PoolJob* m_nextListed = nullptr;
    std::shared_ptr<PoolJob> m_listed;
};

// Hands `job` (at least one item) to the workers; takes no memory and waits for nothing. Every item
// runs in the default floating-point environment, as device code computes. The pool must have its
// workers (startWorkers()).
void postJob(std::shared_ptr<PoolJob> job);

// Starts the workers missing up to `wanted` (at most kMaxWorkerThreads), as many as the system
// lets it; true once at least `wanted` run. Throws std::bad_alloc, leaving no pool, when its
// memory cannot be had. A call that queues work calls it first, so that a call short of workers
// fails at once; a later one asks for them again.
bool startWorkers(unsigned wanted);

// The workers the device table asks for: a worker for each block of every device's reported room
// (at most kMaxWorkerThreads - kCopyWorkers), and kCopyWorkers beside them, whatever the table.
unsigned workersWanted();

// The CPUs the calling thread may run on (its affinity mask, as a CPU set or a container limits
// it), at least 1; read once.
unsigned usableCpus();

// The multiprocessors each of `devices` default devices reports: one per CPU usable when first
// asked, up to its share of the kMaxMultiprocessors that all devices share (at least one).
unsigned multiprocessorsPerDevice(unsigned devices);

// The blocks of all devices' rooms that the workers started hold: what the fiber stacks are
// counted against.
unsigned heldResidentBlocks();

// The worker threads started.
unsigned workerCount();

} // namespace cudacpu::detail
