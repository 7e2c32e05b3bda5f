// What running a frame through the CPU stand-in costs against the same work as a plain loop on
// kPlainThreads threads: a per-pixel kernel and a shared-memory reduction with a barrier per step,
// over a 4096 x 2160 float image. Each benchmark reports the best time of both and their ratio
// (stand-in / plain), and fails when the stand-in's output differs from the plain loop's. The plain
// loop's threads are started once and the timed round finds them awake, so its time is the loop's
// alone; they sleep while the stand-in runs.
#include <benchmark/benchmark.h>

#include <cuda_runtime.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ThreadTeam.h"
#include "test_kernels.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kHeight = 2160;
constexpr int kPixels = kWidth * kHeight;
constexpr int kPlainThreads = 8;
constexpr float kGain = 2.0f;
constexpr float kOffset = 1.0f;
constexpr int kBlocks = (kPixels + testkernels::kReduceBlock - 1) / testkernels::kReduceBlock;

using Clock = std::chrono::steady_clock;

struct Frame {
    std::vector<float> host;
    float* in = nullptr;
    float* out = nullptr;
    Frame()
        : host(kPixels)
    {
        for (int i = 0; i < kPixels; ++i)
            host[i] = static_cast<float>(i % 1021) * 0.001f - 0.5f;
        cudaMalloc(&in, kPixels * sizeof(float));
        cudaMalloc(&out, kPixels * sizeof(float));
        cudaMemcpy(in, host.data(), kPixels * sizeof(float), cudaMemcpyHostToDevice);
    }
    ~Frame()
    {
        cudaFree(in);
        cudaFree(out);
    }
    std::vector<float> download(int count) const
    {
        std::vector<float> v(count);
        cudaMemcpy(v.data(), out, count * sizeof(float), cudaMemcpyDeviceToHost);
        return v;
    }
};

// The work of thread `i` of kPlainThreads: body(begin, end) over its even slice of [0, count).
template <class Body>
auto slices(int count, Body body)
{
    return [count, body](uint32_t i) {
        const int begin = static_cast<int>(static_cast<long long>(count) * i / kPlainThreads);
        const int end = static_cast<int>(static_cast<long long>(count) * (i + 1) / kPlainThreads);
        body(begin, end);
    };
}

double secondsOf(const auto& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Times the stand-in (the benchmark's time) and the plain loop in every iteration, reports the
// best of each and their ratio, and compares the outputs at the end.
template <class StandIn>
void compare(benchmark::State& state, const Frame& frame, int outputs, const StandIn& standIn,
             TestSupport::ThreadTeam& plain, std::vector<float>& plainOut)
{
    double bestStandIn = 1e30, bestPlain = 1e30;
    for (auto _ : state) {
        standIn(); // as for the plain loop: the timed launch follows another one
        const double s = secondsOf(standIn);
        state.SetIterationTime(s);
        bestStandIn = std::min(bestStandIn, s);
        plain.run(); // wakes the plain loop's threads, which then wait for the timed round spinning
        bestPlain = std::min(bestPlain, secondsOf([&] { plain.run(); }));
        plain.rest();
    }
    state.counters["standin_ms"] = bestStandIn * 1e3;
    state.counters["plain_ms"] = bestPlain * 1e3;
    state.counters["ratio"] = bestStandIn / bestPlain;
    if (frame.download(outputs) != plainOut)
        state.SkipWithError("the stand-in's output differs from the plain loop's");
}

void perPixelKernel(benchmark::State& state)
{
    Frame f;
    std::vector<float> plainOut(kPixels);
    TestSupport::ThreadTeam plain(kPlainThreads, slices(kHeight, [&](int y0, int y1) {
                                      for (int i = y0 * kWidth; i < y1 * kWidth; ++i)
                                          plainOut[i] = f.host[i] * kGain + kOffset;
                                  }));
    compare(
        state, f, kPixels,
        [&] {
            testkernels::scalePixels(f.in, f.out, kWidth, kHeight, kGain, kOffset, nullptr);
            cudaDeviceSynchronize();
        },
        plain, plainOut);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(perPixelKernel)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

void sharedMemoryReduction(benchmark::State& state)
{
    Frame f;
    std::vector<float> plainOut(kBlocks);
    TestSupport::ThreadTeam plain(kPlainThreads, slices(kBlocks, [&](int b0, int b1) {
                                      constexpr int kBlock = testkernels::kReduceBlock;
                                      for (int b = b0; b < b1; ++b) {
                                          float partial[kBlock];
                                          for (int t = 0; t < kBlock; ++t)
                                              partial[t] = b * kBlock + t < kPixels ? f.host[b * kBlock + t] : 0.0f;
                                          for (int stride = kBlock / 2; stride > 0; stride /= 2) {
                                              for (int t = 0; t < stride; ++t)
                                                  partial[t] += partial[t + stride];
                                          }
                                          plainOut[b] = partial[0];
                                      }
                                  }));
    compare(
        state, f, kBlocks,
        [&] {
            testkernels::blockSums(f.in, f.out, kPixels, nullptr);
            cudaDeviceSynchronize();
        },
        plain, plainOut);
    state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(sharedMemoryReduction)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
