#include "worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cudacpu/device_functions.h"
#include "device_fp_environment.h"
#include "resource_faults.h"
#include "spin_wait.h"

namespace cudacpu::detail {
namespace {

struct Job {
    ItemBody body;
    void* context;
    std::uint64_t count;
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> done{0};
    std::mutex mutex;
    std::condition_variable finished;
};

// Claims items of `job` until none is left, in the floating-point environment of a device.
void work(Job& job, unsigned participant)
{
    const DeviceFpEnvironment environment;
    for (;;) {
        std::uint64_t i = job.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= job.count)
            return;
        job.body(job.context, i, participant);
        if (job.done.fetch_add(1, std::memory_order_acq_rel) + 1 == job.count) {
            std::lock_guard lock(job.mutex);
            job.finished.notify_all();
        }
    }
}

class Pool {
public:
    Pool() { startMissing(); }

    unsigned workers() const { return m_workers.load(std::memory_order_acquire); }

    // Starts the workers missing, as many as the system lets it: the thread that posts a job works
    // on it too, so the pool runs every job even with no worker at all.
    void startMissing()
    {
        std::lock_guard lock(m_starting);
        for (unsigned started = workers(); started < workerLimit(); m_workers.store(++started)) {
            try {
                // The pool lives until the process exits.
                startThread(Resource::WorkerThread, [this, participant = started + 1] { serve(participant); }).detach();
            } catch (const std::system_error&) {
                return;
            } catch (const std::bad_alloc&) {
                return;
            }
        }
    }

    void run(const std::shared_ptr<Job>& job)
    {
        if (workers() < workerLimit()) [[unlikely]]
            startMissing();
        if (workers() == 0) {
            // Nobody would take the job off the queue.
            work(*job, 0);
            return;
        }
        try {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(job);
            m_posted.fetch_add(1, std::memory_order_release);
        } catch (const std::bad_alloc&) {
            // No room in the queue: this thread does the job alone.
            work(*job, 0);
            return;
        }
        m_available.notify_all();
        work(*job, 0);
        if (spinUntil([&] { return job->done.load(std::memory_order_acquire) == job->count; }))
            return;
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->done.load() == job->count; });
    }

private:
    void serve(unsigned participant)
    {
        std::uint64_t seen = 0; // jobs posted when this worker last looked
        for (;;) {
            std::shared_ptr<Job> job;
            spinUntil([&] { return m_posted.load(std::memory_order_acquire) != seen; });
            {
                std::unique_lock lock(m_mutex);
                m_available.wait(lock, [&] {
                    while (!m_jobs.empty() && m_jobs.front()->next.load() >= m_jobs.front()->count)
                        m_jobs.pop_front();
                    return !m_jobs.empty();
                });
                job = m_jobs.front();
                seen = m_posted.load(std::memory_order_relaxed);
            }
            work(*job, participant);
        }
    }

    std::atomic<unsigned> m_workers{0};
    std::mutex m_starting; // held while workers start
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::atomic<std::uint64_t> m_posted{0}; // jobs ever posted, so that idle workers can spin on it
    std::deque<std::shared_ptr<Job>> m_jobs;
};

// Made by makeWorkerPool() before any other use; a first call that throws is made again by the next.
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
    static const unsigned limit = std::min(usableCpus(), kMaxWorkerThreads);
    return limit;
}

unsigned multiprocessorCount()
{
    static const unsigned count = std::min(usableCpus(), kMaxMultiprocessors);
    return count;
}

void makeWorkerPool()
{
    pool();
}

unsigned workerCount()
{
    return pool().workers();
}

void parallelFor(std::uint64_t count, ItemBody body, void* context)
{
    if (count == 0)
        return;
    std::shared_ptr<Job> job;
    try {
        job = std::make_shared<Job>();
    } catch (const std::bad_alloc&) {
        // No job to share with the workers: this thread runs every item.
        Job alone;
        alone.body = body;
        alone.context = context;
        alone.count = count;
        work(alone, 0);
        return;
    }
    job->body = body;
    job->context = context;
    job->count = count;
    pool().run(job);
}

} // namespace cudacpu::detail
