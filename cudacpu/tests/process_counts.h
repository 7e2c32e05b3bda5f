// What the process holds, as /proc/self reports it: its mappings and its threads, the most of each
// that a stretch of work reached, and a wait for a count to come down.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>

namespace TestSupport {

inline std::size_t mappings()
{
    std::ifstream maps("/proc/self/maps");
    std::size_t lines = 0;
    for (std::string line; std::getline(maps, line);)
        ++lines;
    return lines;
}

inline std::size_t threads()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoul(line.substr(8));
    }
    return 0;
}

// The most mappings and threads the process had while the sampler lived (a thread of its own
// included).
class ProcessPeak {
public:
    ProcessPeak()
        : m_sampler([this] {
            while (!m_done.load()) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    ~ProcessPeak() { stop(); }
    ProcessPeak(const ProcessPeak&) = delete;
    ProcessPeak& operator=(const ProcessPeak&) = delete;

    void stop()
    {
        if (!m_sampler.joinable())
            return;
        m_done = true;
        m_sampler.join();
        sample();
    }
    std::size_t mappings() const { return m_mappings; }
    std::size_t threads() const { return m_threads; }

private:
    void sample()
    {
        m_mappings = std::max(m_mappings.load(), TestSupport::mappings());
        m_threads = std::max(m_threads.load(), TestSupport::threads());
    }

    std::atomic<bool> m_done{false};
    std::atomic<std::size_t> m_mappings{0};
    std::atomic<std::size_t> m_threads{0};
    std::thread m_sampler;
};

// Whether `done()` holds within `limit`, polled: for what the stand-in gives back a moment after
// its work, at no fixed time. The limit only guards against a hang.
template <class Done>
bool eventually(Done done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace TestSupport
