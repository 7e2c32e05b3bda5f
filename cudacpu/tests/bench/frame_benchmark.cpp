// What running a frame through the CPU stand-in costs: a per-pixel kernel and a shared-memory
// reduction with a barrier per step, over a 4096 x 2160 float image.
#include <benchmark/benchmark.h>

#include <cuda_runtime.h>

#include <vector>

#include "test_kernels.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 2160;
constexpr int kPixels = kWidth * kHeight;

struct Frame {
    float* in = nullptr;
    float* out = nullptr;
    Frame()
    {
        cudaMalloc(&in, kPixels * sizeof(float));
        cudaMalloc(&out, kPixels * sizeof(float));
        std::vector<float> host(kPixels, 0.5f);
        cudaMemcpy(in, host.data(), kPixels * sizeof(float), cudaMemcpyHostToDevice);
    }
    ~Frame()
    {
        cudaFree(in);
        cudaFree(out);
    }
};

void perPixelKernel(benchmark::State& state)
{
    Frame f;
    for (auto _ : state) {
        testkernels::scalePixels(f.in, f.out, kWidth, kHeight, 2.0f, 1.0f, nullptr);
        cudaDeviceSynchronize();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(perPixelKernel)->Unit(benchmark::kMillisecond)->UseRealTime();

void sharedMemoryReduction(benchmark::State& state)
{
    Frame f;
    for (auto _ : state) {
        testkernels::blockSums(f.in, f.out, kPixels, nullptr);
        cudaDeviceSynchronize();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(sharedMemoryReduction)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
