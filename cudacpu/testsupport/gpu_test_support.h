// Fixture and buffers for tests that run kernels: under the CPU stand-in the runtime is reset
// around each test; with the real runtime, tests skip when the machine has no device.
#pragma once

#include <gtest/gtest.h>

#include <cuda_runtime.h>

#include <cstddef>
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
