#include "worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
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
#include "resource_faults.h"
#include "spin_wait.h"

namespace cudacpu::detail {

// The workers and the jobs posted to them. It lives until the process exits, as its workers do.
class Pool {
public:
    Pool() { startMissing(); }

    unsigned workers() const { return m_workers.load(std::memory_order_acquire); }

    // Starts the workers missing, as many as the system lets it.
    void startMissing()
    {
        std::lock_guard lock(m_starting);
        for (unsigned started = workers(); started < workerLimit(); m_workers.store(++started)) {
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
        {
            std::lock_guard lock(m_mutex);
            PoolJob* const last = m_last;
            m_last = job.get();
            (last != nullptr ? last->m_nextPosted : m_first) = std::move(job);
            m_posted.fetch_add(1, std::memory_order_release);
        }
        m_available.notify_all();
    }

private:
    // The first job with items left to claim, once there is one; the jobs before it, all claimed,
    // leave the list into `claimed`, to be let go of outside the lock.
    std::shared_ptr<PoolJob> nextJob(std::uint64_t& seen, std::shared_ptr<PoolJob>& claimed)
    {
        spinUntil([&] { return m_posted.load(std::memory_order_acquire) != seen; });
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [&] {
            while (m_first != nullptr && m_first->m_next.load() >= m_first->m_count) {
                std::shared_ptr<PoolJob> rest = std::move(m_first->m_nextPosted);
                claimed = std::exchange(m_first, std::move(rest));
                if (m_first == nullptr)
                    m_last = nullptr;
            }
            return m_first != nullptr;
        });
        seen = m_posted.load(std::memory_order_relaxed);
        return m_first;
    }

    // Claims items of `job` until none is left, in the floating-point environment of a device.
    static void work(PoolJob& job, unsigned worker)
    {
        const DeviceFpEnvironment environment;
        for (;;) {
            const std::uint64_t i = job.m_next.fetch_add(1, std::memory_order_relaxed);
            if (i >= job.m_count)
                return;
            job.runItem(i, worker);
            if (job.m_done.fetch_add(1, std::memory_order_acq_rel) + 1 == job.m_count)
                job.finished();
        }
    }

    void serve(unsigned worker)
    {
        std::uint64_t seen = 0; // jobs posted when this worker last looked
        for (;;) {
            std::shared_ptr<PoolJob> claimed;
            const std::shared_ptr<PoolJob> job = nextJob(seen, claimed);
            claimed.reset();
            work(*job, worker);
        }
    }

    std::atomic<unsigned> m_workers{0};
    std::mutex m_starting; // held while workers start
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::atomic<std::uint64_t> m_posted{0}; // jobs ever posted, so that idle workers can spin on it
    std::shared_ptr<PoolJob> m_first;       // the list of jobs with items left, linked by m_nextPosted
    PoolJob* m_last = nullptr;
};

namespace {

// Made by startWorkers() before any other use; a first call that throws is made again by the next.
Pool& pool()
{
    static auto* p = new Pool;
    return *p;
}

} // namespace

unsigned usableCpus()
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

unsigned workerLimit()
{
    static const unsigned limit = std::max(residentBlocks(), std::min(usableCpus(), kMaxWorkerThreads));
    return limit;
}

unsigned multiprocessorCount()
{
    static const unsigned count = std::min(usableCpus(), kMaxMultiprocessors);
    return count;
}

unsigned residentBlocks()
{
    return multiprocessorCount() * kBlocksPerMultiprocessor;
}

bool startWorkers()
{
    Pool& p = pool();
    if (p.workers() < workerLimit()) [[unlikely]]
        p.startMissing();
    return p.workers() >= residentBlocks();
}

unsigned workerCount()
{
    return pool().workers();
}

void postJob(std::shared_ptr<PoolJob> job)
{
    pool().post(std::move(job));
}

} // namespace cudacpu::detail
