// Fixture and buffers for tests that run kernels: under the CPU stand-in the runtime is reset
// around each test; with the real runtime, tests skip when the machine has no device.
#pragma once

#include <gtest/gtest.h>

#include <cuda_runtime.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <thread>
#include <vector>

#if defined(CUDACPU_STANDIN)
#include "cudacpu/testing.h"
#endif

#define EXPECT_CUDA_OK(expr) EXPECT_EQ(cudaSuccess, (expr)) << #expr
#define ASSERT_CUDA_OK(expr) ASSERT_EQ(cudaSuccess, (expr)) << #expr

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(CUDACPU_STANDIN)
        cudacpu::testing::reset();
#endif
        int count = 0;
        if (cudaGetDeviceCount(&count) != cudaSuccess || count == 0)
            GTEST_SKIP() << "no CUDA device";
    }
    void TearDown() override
    {
#if defined(CUDACPU_STANDIN)
        cudacpu::testing::reset();
#endif
    }
};

// Device memory holding `count` elements of T, freed with the buffer.
template <class T>
class DeviceBuffer {
public:
    explicit DeviceBuffer(std::size_t count)
        : m_count(count)
    {
        EXPECT_CUDA_OK(cudaMalloc(&m_data, bytes()));
    }
    explicit DeviceBuffer(const std::vector<T>& host)
        : DeviceBuffer(host.size())
    {
        EXPECT_CUDA_OK(cudaMemcpy(m_data, host.data(), bytes(), cudaMemcpyHostToDevice));
    }
    ~DeviceBuffer() { cudaFree(m_data); }
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;

    T* get() const { return m_data; }
    std::size_t bytes() const { return m_count * sizeof(T); }
    std::vector<T> download() const
    {
        std::vector<T> host(m_count);
        EXPECT_CUDA_OK(cudaMemcpy(host.data(), m_data, bytes(), cudaMemcpyDeviceToHost));
        return host;
    }

private:
    T* m_data = nullptr;
    std::size_t m_count;
};

#if defined(CUDACPU_STANDIN)
namespace TestSupport {

// How long the polls below go on before they give up: a guard against a hang alone, far beyond
// what they wait for on a loaded machine under the sanitizers.
inline constexpr std::chrono::minutes kPollGuard{2};

// Polls until `stream` has run all its work or stands still behind a paused stream, and says
// whether it stands still: a test learns that a stream is ordered after a paused one from that
// state, not from a time it lets pass.
inline bool heldBackOnceSettled(cudaStream_t stream)
{
    const auto giveUp = std::chrono::steady_clock::now() + kPollGuard;
    while (cudaStreamQuery(stream) == cudaErrorNotReady && !cudacpu::testing::heldBack(stream) &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    return cudacpu::testing::heldBack(stream);
}

// Polls until a thread stands blocked in a runtime call that waits for work a paused stream
// holds back, or `call` (the future of a call made on another thread) is ready, and says whether
// the call is still running, blocked so: a call that waits for the paused work shows as one.
template <class T>
bool blockedOnPausedWork(const std::future<T>& call)
{
    const auto giveUp = std::chrono::steady_clock::now() + kPollGuard;
    const auto returned = [&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    while (!cudacpu::testing::hostWaitHeldBack() && !returned() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    return cudacpu::testing::hostWaitHeldBack() && !returned();
}

} // namespace TestSupport
#endif
