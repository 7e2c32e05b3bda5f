// The host patterns that outgrew the stand-in's budget, at the size a test chooses: streams of
// barrier blocks at once, a stream per frame, host threads with streams of their own, streams
// waiting on a gate. Each runs the barrier kernel (testkernels::sharedSums) or fills, checks every
// result, and gives the most threads and mappings the process had while it ran.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

#include "budget_bounds.h"
#include "gpu_test_support.h"
#include "host_flag.h"
#include "process_counts.h"
#include "test_kernels.h"

namespace TestSupport {

struct PatternPeak {
    std::size_t threads = 0;
    std::size_t mappings = 0;
};

// Sums launch after launch of `blocksPerLaunch` blocks, each block's where the launch put it.
inline void expectSums(const DeviceBuffer<int>& sums, int blocksPerLaunch, int blockSize)
{
    const std::vector<int> got = sums.download();
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(expectedSum(static_cast<int>(i % blocksPerLaunch), blockSize), got[i]) << "at " << i;
    }
}

inline void keepPeak(ProcessPeak& sampled, PatternPeak& peak)
{
    sampled.stop();
    peak = {sampled.threads(), sampled.mappings()};
}

// `streams` streams each run `blocks` blocks at once, then one device-wide wait; the streams are
// destroyed before that wait or after it.
inline void runStreamsOfBarrierBlocksAtOnce(int streams, int blocks, int blockSize, bool destroyBeforeTheWait,
                                            PatternPeak& peak)
{
    DeviceBuffer<int> sums(static_cast<std::size_t>(streams) * blocks);
    std::vector<cudaStream_t> handles(streams);
    ProcessPeak sampled;
    for (int s = 0; s < streams; ++s) {
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&handles[s], cudaStreamNonBlocking));
        ASSERT_CUDA_OK(testkernels::sharedSums(sums.get() + s * blocks, blocks, blockSize, handles[s]));
    }
    if (destroyBeforeTheWait) {
        for (cudaStream_t stream : handles) {
            ASSERT_CUDA_OK(cudaStreamDestroy(stream));
        }
    }
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    keepPeak(sampled, peak);
    if (!destroyBeforeTheWait) {
        for (cudaStream_t stream : handles) {
            ASSERT_CUDA_OK(cudaStreamDestroy(stream));
        }
    }
    expectSums(sums, blocks, blockSize);
}

enum class FrameWait { OnceAtTheEnd, EachFrame };

// A stream per frame, each running `blocks` blocks and destroyed at once: waited for frame by frame
// or once, device-wide, at the end. Each frame sums into places of its own, as frames that are not
// waited for run at once.
inline void runAStreamPerFrame(int frames, int blocks, int blockSize, FrameWait wait, PatternPeak& peak)
{
    DeviceBuffer<int> sums(static_cast<std::size_t>(frames) * blocks);
    ProcessPeak sampled;
    for (int f = 0; f < frames; ++f) {
        cudaStream_t stream = nullptr;
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking)) << "frame " << f;
        ASSERT_CUDA_OK(testkernels::sharedSums(sums.get() + f * blocks, blocks, blockSize, stream)) << "frame " << f;
        if (wait == FrameWait::EachFrame) {
            ASSERT_CUDA_OK(cudaStreamSynchronize(stream)) << "frame " << f;
        }
        ASSERT_CUDA_OK(cudaStreamDestroy(stream));
    }
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    keepPeak(sampled, peak);
    expectSums(sums, blocks, blockSize);
}

// `hostThreads` host threads, each with a stream of its own, launch `launches` times `blocks` blocks.
inline void runHostThreadsWithStreamsOfTheirOwn(int hostThreads, int launches, int blocks, int blockSize,
                                                PatternPeak& peak)
{
    DeviceBuffer<int> sums(static_cast<std::size_t>(hostThreads) * blocks);
    ProcessPeak sampled;
    std::vector<std::thread> hosts;
    for (int h = 0; h < hostThreads; ++h) {
        hosts.emplace_back([&sums, h, launches, blocks, blockSize] {
            cudaStream_t stream = nullptr;
            ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
            for (int l = 0; l < launches; ++l)
                EXPECT_CUDA_OK(testkernels::sharedSums(sums.get() + h * blocks, blocks, blockSize, stream));
            EXPECT_CUDA_OK(cudaStreamSynchronize(stream));
            EXPECT_CUDA_OK(cudaStreamDestroy(stream));
        });
    }
    for (std::thread& t : hosts)
        t.join();
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    keepPeak(sampled, peak);
    expectSums(sums, blocks, blockSize);
}

enum class GatedWork { Fill, Launch };

// `streams` streams each wait for an event of a gate stream whose kernel spins until the host sets
// a flag, then queue `work`: a fill of an int of their own, or the barrier kernel summing into it.
// With `destroy` each stream is destroyed at once. Before the flag is set, nothing gated has run,
// and a stream made then, with a launch on it, runs to its end: no call waits for the gated work.
inline void runStreamsWaitingOnAGate(int streams, GatedWork work, bool destroy, PatternPeak& peak)
{
    constexpr int kBlockSize = 64;
    constexpr int kFilled = 0x01010101;
    DeviceBuffer<int> results(static_cast<std::size_t>(streams));
    ASSERT_CUDA_OK(cudaMemset(results.get(), 0, results.bytes()));
    std::vector<cudaStream_t> handles(streams);
    HostFlag flag;
    cudaStream_t gate = nullptr;
    cudaEvent_t opened = nullptr;
    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&gate, cudaStreamNonBlocking));
    ASSERT_CUDA_OK(cudaEventCreateWithFlags(&opened, cudaEventDisableTiming));
    ASSERT_CUDA_OK(testkernels::waitForFlag(flag.device(), 1, 1, gate));
    ASSERT_CUDA_OK(cudaEventRecord(opened, gate));
    ProcessPeak sampled;
    for (int s = 0; s < streams; ++s) {
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&handles[s], cudaStreamNonBlocking)) << "stream " << s;
        ASSERT_CUDA_OK(cudaStreamWaitEvent(handles[s], opened, 0));
        if (work == GatedWork::Fill) {
            ASSERT_CUDA_OK(cudaMemsetAsync(results.get() + s, 1, sizeof(int), handles[s]));
        } else {
            ASSERT_CUDA_OK(testkernels::sharedSums(results.get() + s, 1, kBlockSize, handles[s]));
        }
        if (destroy) {
            ASSERT_CUDA_OK(cudaStreamDestroy(handles[s]));
        }
    }
    cudaStream_t late = nullptr;
    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&late, cudaStreamNonBlocking));
    DeviceBuffer<int> lateSum(1);
    ASSERT_CUDA_OK(testkernels::sharedSums(lateSum.get(), 1, kBlockSize, late));
    ASSERT_CUDA_OK(cudaStreamSynchronize(late));
    EXPECT_FALSE(flag.expired()) << "a call waited for the gated work";
    EXPECT_EQ(expectedSum(0, kBlockSize), lateSum.download()[0]);
    // The legacy stream's copy does not order with non-blocking streams.
    const std::vector<int> before = results.download();
    EXPECT_EQ(std::vector<int>(streams, 0), before) << "gated work ran before its event";
    flag.release();
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    keepPeak(sampled, peak);
    const std::vector<int> got = results.download();
    const int expected = work == GatedWork::Fill ? kFilled : expectedSum(0, kBlockSize);
    for (int s = 0; s < streams; ++s)
        ASSERT_EQ(expected, got[s]) << "stream " << s;
    if (!destroy) {
        for (cudaStream_t stream : handles)
            ASSERT_CUDA_OK(cudaStreamDestroy(stream));
    }
    ASSERT_CUDA_OK(cudaStreamDestroy(late));
    ASSERT_CUDA_OK(cudaStreamDestroy(gate));
    ASSERT_CUDA_OK(cudaEventDestroy(opened));
}

} // namespace TestSupport
