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
  void SetUp() override {
#if defined(CUDACPU_STANDIN)
    cudacpu::testing::reset();
#endif
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess || count == 0) GTEST_SKIP() << "no CUDA device";
  }
  void TearDown() override {
#if defined(CUDACPU_STANDIN)
    cudacpu::testing::reset();
#endif
  }
};

// Device memory holding `count` elements of T, freed with the buffer.
template <class T>
class DeviceBuffer {
 public:
  explicit DeviceBuffer(std::size_t count) : count_(count) { EXPECT_CUDA_OK(cudaMalloc(&data_, bytes())); }
  explicit DeviceBuffer(const std::vector<T>& host) : DeviceBuffer(host.size()) {
    EXPECT_CUDA_OK(cudaMemcpy(data_, host.data(), bytes(), cudaMemcpyHostToDevice));
  }
  ~DeviceBuffer() { cudaFree(data_); }
  DeviceBuffer(const DeviceBuffer&) = delete;
  DeviceBuffer& operator=(const DeviceBuffer&) = delete;

  T* get() const { return data_; }
  std::size_t bytes() const { return count_ * sizeof(T); }
  std::vector<T> download() const {
    std::vector<T> host(count_);
    EXPECT_CUDA_OK(cudaMemcpy(host.data(), data_, bytes(), cudaMemcpyDeviceToHost));
    return host;
  }

 private:
  T* data_ = nullptr;
  std::size_t count_;
};
