// Threads that each run `work(thread)` once per round, for benchmarks that time work split over
// several threads. The calling thread is thread 0. Between rounds the others wait spinning, not
// sleeping: waking sleeping threads costs a few hundred microseconds per round on the machines
// here, which would be timed as part of the work. rest() sends them to sleep until the next round,
// so that they take no core from other work being timed; the round after a rest pays the wake-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace TestSupport {

class ThreadTeam {
public:
    ThreadTeam(uint32_t threads, std::function<void(uint32_t)> work)
        : m_work(std::move(work))
        , m_threads(threads)
    {
        for (uint32_t t = 1; t < threads; ++t)
            m_helpers.emplace_back([this, t] {
                for (uint64_t round = 1;; ++round) {
                    waitUntil([&] {
                        if (m_resting.load(std::memory_order_relaxed))
                            m_round.wait(round - 1, std::memory_order_acquire);
                        return m_round.load(std::memory_order_acquire) >= round;
                    });
                    if (m_stopping.load(std::memory_order_relaxed))
                        return;
                    m_work(t);
                    m_done.fetch_add(1, std::memory_order_release);
                }
            });
    }
    ~ThreadTeam()
    {
        m_stopping.store(true, std::memory_order_relaxed);
        m_round.fetch_add(1, std::memory_order_release);
        m_round.notify_all();
        for (std::thread& t : m_helpers)
            t.join();
    }
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    // Runs one round; returns when every thread has done its work, which is then visible here.
    void run()
    {
        m_done.store(0, std::memory_order_relaxed);
        m_resting.store(false, std::memory_order_relaxed);
        m_round.fetch_add(1, std::memory_order_release);
        m_round.notify_all();
        m_work(0);
        waitUntil([&] { return m_done.load(std::memory_order_acquire) == m_threads - 1; });
    }

    // Lets the other threads sleep until the next round.
    void rest() { m_resting.store(true, std::memory_order_relaxed); }

private:
    // Spins on `ready`, yielding the core now and then so that a team larger than the machine
    // still makes progress.
    template <class Ready>
    static void waitUntil(const Ready& ready)
    {
        for (uint32_t spins = 1; !ready(); ++spins) {
            if (spins % 1024 == 0)
                std::this_thread::yield();
        }
    }

    std::function<void(uint32_t)> m_work;
    const uint32_t m_threads;
    std::atomic<uint64_t> m_round{0};
    std::atomic<uint32_t> m_done{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_resting{true};
    std::vector<std::thread> m_helpers;
};

} // namespace TestSupport
