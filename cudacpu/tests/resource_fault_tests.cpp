// Threads and memory that the system refuses to the runtime: a launch, a stream or the work on it
// fails with an error the caller gets, or the work runs on the threads that did start; nothing
// aborts or crashes. Each case runs in a child process started afresh (a death test that exits
// normally), where the worker pool, the streams and the block schedulers start from nothing, so
// that the n-th request for a resource is the same one every run. The child names what went
// wrong on standard error.
#include <gtest/gtest.h>

#include <cuda_runtime.h>
#include <sched.h>

#include "cudacpu/testing.h"
#include "test_kernels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using cudacpu::testing::Resource;

std::string g_failures;

void expect(bool holds, const std::string& what)
{
    if (!holds)
        g_failures += what + "\n";
}

void expectError(cudaError_t expected, cudaError_t actual, const std::string& what)
{
    expect(actual == expected, what + ": " + cudaGetErrorName(actual) + ", not " + cudaGetErrorName(expected));
}

[[noreturn]] void endChild()
{
    std::fputs(g_failures.c_str(), stderr);
    std::exit(g_failures.empty() ? 0 : 1);
}

// Sums `blocks` blocks of 256 floats (a kernel with barriers) on `stream`, all through the
// stream: the error of the launch or of the synchronisation, or cudaErrorUnknown for a wrong sum.
cudaError_t sumBlocks(cudaStream_t stream, int blocks)
{
    const int n = blocks * testkernels::kReduceBlock;
    std::vector<float> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = static_cast<float>(i % 7);
    std::vector<float> sums(blocks, -1.0f);
    float* in = nullptr;
    float* out = nullptr;
    cudaError_t e = cudaMalloc(&in, n * sizeof(float));
    if (e == cudaSuccess)
        e = cudaMalloc(&out, blocks * sizeof(float));
    if (e == cudaSuccess)
        e = cudaMemcpyAsync(in, values.data(), n * sizeof(float), cudaMemcpyHostToDevice, stream);
    if (e == cudaSuccess)
        e = testkernels::blockSums(in, out, n, stream);
    if (e == cudaSuccess)
        e = cudaMemcpyAsync(sums.data(), out, blocks * sizeof(float), cudaMemcpyDeviceToHost, stream);
    if (e == cudaSuccess)
        e = cudaStreamSynchronize(stream);
    if (e == cudaSuccess) {
        for (int b = 0; b < blocks; ++b) {
            float expected = 0.0f;
            for (int i = b * testkernels::kReduceBlock; i < (b + 1) * testkernels::kReduceBlock; ++i)
                expected += values[i];
            if (sums[b] != expected)
                e = cudaErrorUnknown;
        }
    }
    cudaFree(in);
    cudaFree(out);
    return e;
}

// Whatever a refused resource did, the runtime is whole again after reset(): a launch runs right,
// on a new stream and on `used`, whose thread met the refusal (when no worker runs its blocks).
void expectWholeAfterReset(const std::string& what, cudaStream_t used = nullptr)
{
    cudacpu::testing::reset();
    cudaStream_t stream = nullptr;
    expectError(cudaSuccess, cudaStreamCreate(&stream), what + ", a stream after reset");
    expectError(cudaSuccess, sumBlocks(stream, 4), what + ", the sums after reset");
    cudaStreamDestroy(stream);
    if (used != nullptr)
        expectError(cudaSuccess, sumBlocks(used, 4), what + ", the sums on the same stream after reset");
}

// Refuses the worker threads the pool asks for from the `first`-th request on, `count` of them, as
// a process at its thread limit is refused them until the limit is lifted.
void refuseWorkerThreads(unsigned first, unsigned count)
{
    for (unsigned n = first; n < first + count; ++n)
        cudacpu::testing::failResource(Resource::WorkerThread, n);
}

void expectWorkers(unsigned expected, const std::string& when)
{
    const unsigned workers = cudacpu::testing::workerThreads();
    expect(workers == expected, std::to_string(workers) + " workers " + when + ", not " + std::to_string(expected));
}

// The pool starts the workers the system lets it start; the thread that posts a launch's blocks
// runs them too, so the sums come out right even with no worker at all. The workers refused are
// started by a later launch once threads can be had again: the pool is whole again.
[[noreturn]] void workersRefusedFrom(unsigned occurrence)
{
    // At first use, and again as the first launch's blocks run.
    refuseWorkerThreads(occurrence, 2);
    cudaStream_t stream = nullptr;
    expectError(cudaSuccess, cudaStreamCreate(&stream), "the stream");
    expectError(cudaSuccess, sumBlocks(stream, 64), "the sums");
    cpu_set_t usable;
    CPU_ZERO(&usable);
    expect(sched_getaffinity(0, sizeof usable, &usable) == 0, "the usable CPUs");
    // One worker per usable CPU, up to the pool's limit of 64.
    const unsigned whole = std::min(static_cast<unsigned>(CPU_COUNT(&usable)), 64u);
    expectWorkers(std::min(occurrence - 1, whole), "while threads are refused");
    expectError(cudaSuccess, sumBlocks(stream, 64), "the sums once threads can be had");
    expectWorkers(whole, "once threads can be had");
    cudaStreamDestroy(stream);
    endChild();
}

TEST(RefusedResources, WorkerThreadsTheSystemRefusedStartOnceThreadsCanBeHad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (unsigned occurrence : {1u, 2u}) {
        SCOPED_TRACE(occurrence);
        EXPECT_EXIT(workersRefusedFrom(occurrence), ::testing::ExitedWithCode(0), "");
    }
}

// A stream's thread starts with the work queued on it and ends once the stream is idle, so the
// call that queues work on a stream with no thread asks for one; making a stream asks for none. A
// thread the system refuses fails that call alone, as a refused record does (a copy with
// cudaErrorMemoryAllocation, a launch with cudaErrorLaunchOutOfResources; no sticky error), runs
// nothing of it, and the next call asks again. The legacy stream fails the same way on first use.
[[noreturn]] void streamThreadsRefused()
{
    cudacpu::testing::failResource(Resource::StreamThread, 1);
    expectError(cudaErrorMemoryAllocation, sumBlocks(nullptr, 4), "the sums on the legacy stream without a thread");
    expectError(cudaErrorMemoryAllocation, cudaGetLastError(), "the last error");
    expectError(cudaSuccess, cudaDeviceSynchronize(), "the device after the refused thread");
    expectError(cudaSuccess, sumBlocks(nullptr, 4), "the sums on the legacy stream once it has a thread");

    const int n = testkernels::kReduceBlock;
    const std::vector<float> ones(n, 1.0f);
    float* in = nullptr;
    float* out = nullptr;
    const float unset = -1.0f;
    expectError(cudaSuccess, cudaMalloc(&in, n * sizeof(float)), "the input");
    expectError(cudaSuccess, cudaMalloc(&out, sizeof(float)), "the output");
    expectError(cudaSuccess, cudaMemcpy(in, ones.data(), n * sizeof(float), cudaMemcpyHostToDevice), "the values");
    expectError(cudaSuccess, cudaMemcpy(out, &unset, sizeof(float), cudaMemcpyHostToDevice), "the unset sum");

    cudacpu::testing::failResource(Resource::StreamThread, 1);
    cudaStream_t streams[3] = {};
    expectError(cudaSuccess, cudaStreamCreate(&streams[0]), "a stream while threads are refused");
    expectError(cudaSuccess, cudaStreamCreateWithFlags(&streams[1], cudaStreamNonBlocking), "a second stream");
    expectError(cudaErrorLaunchOutOfResources, testkernels::blockSums(in, out, n, streams[0]),
                "the launch without a thread");
    expectError(cudaErrorLaunchOutOfResources, cudaGetLastError(), "the last error after the launch");
    expectError(cudaSuccess, cudaStreamSynchronize(streams[0]), "the stream after the refused launch");
    float sum = 0.0f;
    expectError(cudaSuccess, cudaMemcpy(&sum, out, sizeof(float), cudaMemcpyDeviceToHost), "the sum");
    expect(sum == unset, "the refused launch ran");
    expectError(cudaSuccess, sumBlocks(streams[1], 4), "the sums on the second stream");
    expectError(cudaSuccess, sumBlocks(streams[0], 4), "the sums on the stream whose thread was refused");

    cudacpu::testing::failResource(Resource::StreamThread, 1);
    expectError(cudaSuccess, cudaStreamCreate(&streams[2]), "a third stream");
    expectError(cudaErrorMemoryAllocation, cudaMemsetAsync(out, 0, sizeof(float), streams[2]),
                "the copy without a thread");
    expectError(cudaErrorMemoryAllocation, cudaGetLastError(), "the last error after the copy");
    expectError(cudaSuccess, cudaStreamSynchronize(streams[2]), "the stream after the refused copy");
    expectError(cudaSuccess, cudaMemcpy(&sum, out, sizeof(float), cudaMemcpyDeviceToHost), "the sum once more");
    expect(sum == unset, "the refused copy ran");
    expectError(cudaSuccess, sumBlocks(streams[2], 4), "the sums on the third stream");
    for (cudaStream_t stream : streams)
        cudaStreamDestroy(stream);
    cudaFree(in);
    cudaFree(out);
    endChild();
}

TEST(RefusedResources, StreamThreadsTheSystemRefusesFailTheCallThatNeedsThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(streamThreadsRefused(), ::testing::ExitedWithCode(0), "");
}

// A launch whose blocks cannot have their fiber stacks or the memory for their threads' state
// (the first stacks or a later one, the runner contexts or the state of tracked threads) fails with
// cudaErrorLaunchOutOfResources from cudaLaunchKernel, as on a device, and nothing else fails: the
// error is no sticky one, the stream runs its next launch to the right sums, and the memory of the
// refused launch is freed. The same holds where the pool could start no worker (`workerRefused`
// 1), the stream's own thread running the blocks, or only one (2); 0 refuses no worker.
[[noreturn]] void blockResourceRefused(Resource resource, unsigned occurrence, cudacpu::testing::BlockMode mode,
                                       unsigned workerRefused)
{
    if (workerRefused != 0)
        refuseWorkerThreads(workerRefused, 2);
    cudacpu::testing::setBlockMode(mode);
    cudaStream_t stream = nullptr;
    expectError(cudaSuccess, cudaStreamCreate(&stream), "the stream");
    float* in = nullptr;
    float* out = nullptr;
    expectError(cudaSuccess, cudaMalloc(&in, testkernels::kReduceBlock * sizeof(float)), "the input");
    expectError(cudaSuccess, cudaMalloc(&out, sizeof(float)), "the output");
    cudacpu::testing::failResource(resource, occurrence);
    expectError(cudaErrorLaunchOutOfResources, testkernels::blockSums(in, out, testkernels::kReduceBlock, stream),
                "the launch");
    expectError(cudaErrorLaunchOutOfResources, cudaGetLastError(), "the last error");
    expectError(cudaSuccess, cudaGetLastError(), "the last error once read");
    expectError(cudaSuccess, cudaStreamSynchronize(stream), "the stream after the refused launch");
    expectError(cudaSuccess, cudaFree(in), "freeing the input");
    expectError(cudaSuccess, cudaFree(out), "freeing the output");
    expect(cudacpu::testing::liveAllocations(0) == 0, "allocations left after the frees");
    expectError(cudaSuccess, sumBlocks(stream, 4), "the sums on the same stream after the refused launch");
    expectError(cudaSuccess, cudaDeviceSynchronize(), "the device after the refused launch");
    if (workerRefused != 0)
        expectWorkers(workerRefused - 1, "while threads are refused");
    expectWholeAfterReset("the block", stream);
    cudaStreamDestroy(stream);
    endChild();
}

TEST(RefusedResources, BlocksWithoutTheirMemoryFailTheLaunchAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using cudacpu::testing::BlockMode;
    const struct {
        Resource resource;
        unsigned occurrence;
        BlockMode mode;
        unsigned workerRefused = 0;
    } cases[] = {
        // The block's runner contexts; then the state of its threads when the first one waits.
        {Resource::BlockMemory, 1, BlockMode::Automatic},
        {Resource::BlockMemory, 2, BlockMode::Automatic},
        {Resource::BlockMemory, 2, BlockMode::Fibers},
        // The first stacks come before any thread runs (or as the first one waits); a later one
        // with many threads parked at the barrier.
        {Resource::FiberStack, 1, BlockMode::Automatic},
        {Resource::FiberStack, 2, BlockMode::Automatic},
        {Resource::FiberStack, 3, BlockMode::Automatic},
        {Resource::FiberStack, 100, BlockMode::Automatic},
        {Resource::FiberStack, 100, BlockMode::Fibers},
        // Without workers, and with a single one.
        {Resource::BlockMemory, 1, BlockMode::Automatic, 1},
        {Resource::FiberStack, 3, BlockMode::Automatic, 1},
        {Resource::FiberStack, 100, BlockMode::Fibers, 1},
        {Resource::BlockMemory, 2, BlockMode::Automatic, 2},
        {Resource::FiberStack, 100, BlockMode::Automatic, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.resource)) + " at " + std::to_string(c.occurrence) +
                     (c.mode == BlockMode::Fibers ? " on fibers" : "") + ", worker " + std::to_string(c.workerRefused) +
                     " refused");
        EXPECT_EXIT(blockResourceRefused(c.resource, c.occurrence, c.mode, c.workerRefused),
                    ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
