// A flag in mapped host memory that a test kernel spins on, with a watchdog that sets it after a
// long while whatever happens, so that a call that waits for the spinning kernel shows as a
// failure, not as a test that never ends. The while (two minutes) only guards against such a hang:
// what a test does while it holds a flag takes seconds at most on two loaded cores under the
// sanitizers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gpu_test_support.h"

namespace TestSupport {

// An int in mapped host memory, 0 until release() or the watchdog sets it.
class HostFlag {
public:
    HostFlag()
    {
        EXPECT_CUDA_OK(cudaHostAlloc(&m_host, sizeof(int), cudaHostAllocMapped));
        EXPECT_CUDA_OK(cudaHostGetDevicePointer(reinterpret_cast<void**>(&m_device), m_host, 0));
        if (m_host != nullptr)
            *m_host = 0;
        m_watchdog = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, std::chrono::seconds(120), [this] { return m_released; })) {
                m_expired = true;
                set();
            }
        });
    }
    ~HostFlag()
    {
        release();
        m_watchdog.join();
        cudaFreeHost(m_host);
    }
    HostFlag(const HostFlag&) = delete;
    HostFlag& operator=(const HostFlag&) = delete;

    int* device() const { return m_device; }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        set();
    }
    // Whether the watchdog had to set the flag: something waited for the spinning kernel.
    bool expired()
    {
        std::lock_guard lock(m_mutex);
        return m_expired;
    }

private:
    void set()
    {
        if (m_host != nullptr)
            std::atomic_ref<int>(*m_host).store(1);
    }

    int* m_host = nullptr;
    int* m_device = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_expired = false;
    std::thread m_watchdog;
};

} // namespace TestSupport
