#include "worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "cudacpu/device_functions.h"
#include "device_fp_environment.h"
#include "devices.h"
#include "resource_faults.h"
#include "spin_wait.h"
#include "thread_state.h"

namespace cudacpu::detail {

// The workers and the jobs posted to them. It lives until the process exits, as its workers do.
class Pool {
public:
    unsigned workers() const { return m_workers.load(std::memory_order_acquire); }

    // Starts the workers missing up to `wanted`, as many as the system lets it.
    void startMissing(unsigned wanted)
    {
        std::lock_guard lock(m_starting);
        for (unsigned started = workers(); started < wanted; m_workers.store(++started, std::memory_order_release)) {
            try {
                startThread(Resource::WorkerThread, [this, worker = started] { serve(worker); }).detach();
            } catch (const std::system_error&) {
                return;
            } catch (const std::bad_alloc&) {
                return;
            }
        }
    }

    void post(std::shared_ptr<PoolJob> job)
    {
        PoolJob& j = *job;
        const bool room = j.m_device >= 0;
        unsigned wake;
        {
            std::lock_guard lock(m_mutex);
            j.m_listed = std::move(job);
            link(room ? m_blocks : m_pieces, j);
            m_changes.fetch_add(1, std::memory_order_release);
            // Blocks wake no more workers than their device's room holds.
            std::uint64_t wanted = room ? std::min<std::uint64_t>(j.m_count, j.m_room) : j.m_count;
            // A worker that posts from a completion claims its first job itself as it goes back:
            // that job wakes no other worker.
            ThreadState* const state = threadState();
            if (wanted > 0 && state != nullptr && state->worker != ThreadState::kNotAWorker && !state->claimsPosted &&
                (!room || state->worker < j.m_workers)) {
                state->claimsPosted = true;
                --wanted;
            }
            wake = static_cast<unsigned>(std::min<std::uint64_t>(wanted, m_sleeping));
            // Blocks that only the workers started before them may run: a worker woken at random
            // might not be one of those.
            if (room && j.m_workers < workers())
                wake = m_sleeping > 0 ? kWakeAll : 0;
        }
        if (wake == kWakeAll) {
            m_available.notify_all();
            return;
        }
        for (unsigned i = 0; i < wake; ++i)
            m_available.notify_one();
    }

private:
    static constexpr unsigned kWakeAll = ~0u;

    struct Claim {
        std::shared_ptr<PoolJob> job;
        std::uint64_t item = 0;
    };

    // A list of jobs with items left, in the order the workers take them in turn.
    struct JobList {
        PoolJob* first = nullptr;
        PoolJob* last = nullptr;
    };

    static void link(JobList& list, PoolJob& job)
    {
        job.m_nextListed = nullptr;
        job.m_previousListed = list.last;
        (list.last != nullptr ? list.last->m_nextListed : list.first) = &job;
        list.last = &job;
    }

    static void unlink(JobList& list, PoolJob& job)
    {
        (job.m_previousListed != nullptr ? job.m_previousListed->m_nextListed : list.first) = job.m_nextListed;
        (job.m_nextListed != nullptr ? job.m_nextListed->m_previousListed : list.last) = job.m_previousListed;
        job.m_previousListed = job.m_nextListed = nullptr;
    }

    // Claims the next item of `job` for `claim`; a job left with items goes to the end of its list,
    // so that the jobs of a kind take turns. The pool's hold on a job whose items are all claimed
    // moves to `unlisted`, to be let go of outside the lock.
    static void claimFrom(JobList& list, PoolJob& job, Claim& claim, std::shared_ptr<PoolJob>& unlisted)
    {
        claim.item = job.m_next++;
        claim.job = job.m_listed;
        unlink(list, job);
        if (job.m_next < job.m_count)
            link(list, job);
        else
            unlisted = std::move(job.m_listed);
    }

    // Under the mutex: claims an item for `worker`, blocks of a device with room first.
    bool take(unsigned worker, Claim& claim, std::shared_ptr<PoolJob>& unlisted)
    {
        for (PoolJob* j = m_blocks.first; j != nullptr; j = j->m_nextListed) {
            if (worker < j->m_workers && m_running[j->m_device] < j->m_room) {
                ++m_running[j->m_device];
                claimFrom(m_blocks, *j, claim, unlisted);
                return true;
            }
        }
        if (m_pieces.first == nullptr)
            return false;
        claimFrom(m_pieces, *m_pieces.first, claim, unlisted);
        return true;
    }

    // Ends `claim`'s item (its device's room is free again) and claims the next one, once there is
    // one: spinning while a CPU is idle (spin_wait.h), then asleep. A worker counts as awake but
    // while it spins or sleeps here.
    void next(ThreadState& state, Claim& claim)
    {
        const unsigned worker = state.worker;
        std::shared_ptr<PoolJob> previous = std::move(claim.job); // let go of outside the lock
        std::shared_ptr<PoolJob> unlisted;
        std::unique_lock lock(m_mutex);
        state.claimsPosted = false;
        bool freedRoom = previous != nullptr && previous->m_device >= 0;
        if (freedRoom)
            --m_running[previous->m_device];
        for (;;) {
            const bool took = take(worker, claim, unlisted);
            // The room freed may serve blocks that only workers started earlier may run.
            if (freedRoom && (!took || claim.job->m_device < 0) && m_blocks.first != nullptr && m_sleeping > 0)
                m_available.notify_all();
            freedRoom = false;
            if (took)
                break;
            const std::uint64_t seen = m_changes.load(std::memory_order_relaxed);
            lock.unlock();
            g_awakeThreads.fetch_sub(1, std::memory_order_relaxed);
            const bool changed = spinUntil([&] { return m_changes.load(std::memory_order_acquire) != seen; });
            g_awakeThreads.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
            if (changed || m_changes.load(std::memory_order_relaxed) != seen)
                continue;
            ++m_sleeping;
            g_awakeThreads.fetch_sub(1, std::memory_order_relaxed);
            m_available.wait(lock);
            g_awakeThreads.fetch_add(1, std::memory_order_relaxed);
            --m_sleeping;
        }
    }

    void serve(unsigned worker)
    {
        ThreadState state;
        state.worker = worker;
        const ScopedThreadState scoped(state);
        // Items run in a device's floating-point environment; the worker keeps it.
        const DeviceFpEnvironment environment;
        g_awakeThreads.fetch_add(1, std::memory_order_relaxed);
        Claim claim;
        for (;;) {
            next(state, claim);
            PoolJob& job = *claim.job;
            job.runItem(claim.item, worker);
            if (job.m_done.fetch_add(1, std::memory_order_acq_rel) + 1 == job.m_count)
                job.finished();
        }
    }

    std::atomic<unsigned> m_workers{0};
    std::mutex m_starting; // held while workers start
    std::mutex m_mutex;
    std::condition_variable m_available;
    unsigned m_sleeping = 0;                       // workers waiting on m_available
    std::atomic<std::uint64_t> m_changes{0};       // jobs ever posted, so that idle workers can spin on it
    JobList m_blocks;                              // launches' blocks
    JobList m_pieces;                              // copies' and fills' pieces
    std::array<unsigned, kMaxDevices> m_running{}; // workers running each device's blocks
};

namespace {

// Made by the first startWorkers(); a first call that throws is made again by the next.
Pool& pool()
{
    static auto* p = new Pool;
    return *p;
}

std::atomic<Pool*> g_pool{nullptr}; // once made, for workerCount() without making it

std::atomic<unsigned> g_heldResidentBlocks{0};

unsigned readUsableCpus()
{
    // The mask may be larger than cpu_set_t on machines with many CPUs: grow it until it fits.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) {
            // Without memory for the mask, a cpu_set_t on the stack still counts up to CPU_SETSIZE
            // CPUs: a shortage must not change the count (a host would see another device).
            cpu_set_t fixed;
            CPU_ZERO(&fixed);
            if (cpus == CPU_SETSIZE && sched_getaffinity(0, sizeof fixed, &fixed) == 0) {
                const int count = CPU_COUNT(&fixed);
                return count > 0 ? static_cast<unsigned>(count) : 1u;
            }
            break;
        }
        const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(bytes, set);
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read)
            return count > 0 ? static_cast<unsigned>(count) : 1u;
        if (errno != EINVAL)
            break;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

} // namespace

unsigned usableCpus()
{
    static const unsigned cpus = readUsableCpus();
    return cpus;
}

// The largest device table, one multiprocessor each, leaves the copy workers theirs.
static_assert(kMaxDevices * kBlocksPerMultiprocessor + kCopyWorkers <= kMaxWorkerThreads);

unsigned multiprocessorsPerDevice(unsigned devices)
{
    const unsigned share = kMaxMultiprocessors / std::max(devices, 1u);
    return std::max(1u, std::min(usableCpus(), share));
}

unsigned workersWanted()
{
    constexpr unsigned kRoomWorkers = kMaxWorkerThreads - kCopyWorkers;
    return static_cast<unsigned>(std::min<std::uint64_t>(kRoomWorkers, residentBlocksOfAllDevices())) + kCopyWorkers;
}

bool startWorkers(unsigned wanted)
{
    wanted = std::min(wanted, kMaxWorkerThreads);
    Pool& p = pool();
    g_pool.store(&p, std::memory_order_release);
    if (p.workers() < wanted) [[unlikely]]
        p.startMissing(wanted);
    const unsigned held = p.workers() > kCopyWorkers ? p.workers() - kCopyWorkers : 0;
    for (unsigned seen = g_heldResidentBlocks.load();
         seen < held && !g_heldResidentBlocks.compare_exchange_weak(seen, held);) {
    }
    return p.workers() >= wanted;
}

unsigned heldResidentBlocks()
{
    return std::max(g_heldResidentBlocks.load(std::memory_order_relaxed),
                    multiprocessorsPerDevice(1) * kBlocksPerMultiprocessor);
}

unsigned workerCount()
{
    const Pool* p = g_pool.load(std::memory_order_acquire);
    return p != nullptr ? p->workers() : 0;
}

void postJob(std::shared_ptr<PoolJob> job)
{
    pool().post(std::move(job));
}

} // namespace cudacpu::detail
