// The worker threads that run the blocks of launches. Work is posted to them and completes on them:
// nothing waits for it, so a thread that posts blocks (the dispatcher of the streams) goes on with
// other streams' work while they run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace cudacpu::detail {

// Work the workers run as `count` items, each once, on whichever worker claims it; the worker that
// completes the last item calls finished(). The workers hold the job while they run its items.
class PoolJob {
public:
    explicit PoolJob(std::uint64_t count)
        : m_count(count)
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
    std::atomic<std::uint64_t> m_next{0};
    std::atomic<std::uint64_t> m_done{0};
    std::shared_ptr<PoolJob> m_nextPosted; // the pool's list of jobs with items left to claim
};

// Hands `job` (at least one item) to the workers, after the jobs posted before it; takes no memory
// and waits for nothing. Every call runs in the default floating-point environment, as device code
// computes. The pool must have its workers (startWorkers()).
void postJob(std::shared_ptr<PoolJob> job);

// Makes the pool on the first call and starts the workers missing, as many as the system lets it;
// true once at least residentBlocks() workers run, one for each block of the room the device reports. Throws
// std::bad_alloc, leaving no pool, when its memory cannot be had. A launch calls it before it is
// queued, so that a launch short of workers fails at once; a later one asks for them again.
bool startWorkers();

// The CPUs the calling thread may run on (its affinity mask, as a CPU set or a container limits
// it), at least 1.
unsigned usableCpus();

// The most workers the pool starts: one per CPU usable when first asked, up to kMaxWorkerThreads,
// so that what the workers hold (threads, their blocks' stacks and memory) does not grow with a
// large host. Never fewer than residentBlocks().
unsigned workerLimit();

// The multiprocessors the device reports: one per CPU usable when first asked, up to
// kMaxMultiprocessors, so that the room it reports is room the stand-in holds.
unsigned multiprocessorCount();

// The blocks resident at once that the device reports room for: multiprocessorCount() x
// kBlocksPerMultiprocessor (maxBlocksPerMultiProcessor). Each runs on a worker of its own, so
// that they all run at once whatever they wait for.
unsigned residentBlocks();

// The worker threads started: workerLimit(), or fewer while the system refuses threads.
unsigned workerCount();

} // namespace cudacpu::detail
