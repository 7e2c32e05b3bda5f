// Threads and memory that the system refuses to the runtime: a launch, a stream or the work on it
// fails with an error the caller gets; nothing aborts or crashes. Each case runs in a child process started afresh (a death test that exits
// normally), where the worker pool, the streams and the block schedulers start from nothing, so
// that the n-th request for a resource is the same one every run. The child names what went
// wrong on standard error.
#include <gtest/gtest.h>

#include <cuda_runtime.h>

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
// on a new stream and on `used`, which met the refusal.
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

// The device's resident room: the blocks it reports running at once, each on a worker of its own.
unsigned residentBlocks()
{
    cudaDeviceProp p{};
    expectError(cudaSuccess, cudaGetDeviceProperties(&p, 0), "the device's properties");
    return static_cast<unsigned>(p.multiProcessorCount * p.maxBlocksPerMultiProcessor);
}

// The pool starts the workers the system lets it start. The first work for them (the sums' copy)
// finds fewer than the device's resident blocks and the copy workers and fails with
// cudaErrorMemoryAllocation, as a call short of any resource does, runs nothing and leaves no
// sticky error; the next call starts the workers refused once threads can be had, and the pool is
// whole again.
[[noreturn]] void workersRefusedFrom(unsigned occurrence)
{
    refuseWorkerThreads(occurrence, 1);
    cudaStream_t stream = nullptr;
    expectError(cudaSuccess, cudaStreamCreate(&stream), "the stream");
    const unsigned started = occurrence - 1;
    // A worker for each block of the device's room, and the copy workers.
    const unsigned whole = residentBlocks() + cudacpu::kCopyWorkers;
    expectError(started >= whole ? cudaSuccess : cudaErrorMemoryAllocation, sumBlocks(stream, 64),
                "the sums while threads are refused");
    expectError(cudaSuccess, cudaDeviceSynchronize(), "the device after the refused workers");
    expectWorkers(std::min(started, whole), "while threads are refused");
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

// The first call that queues work on a stream.
enum class FirstWork { CopyOnTheLegacyStream, Launch, Fill };

// The workers start with the first call that queues work for them; making a stream asks for none.
// Refused, they fail that call alone, as a refused record does (a copy or a fill with
// cudaErrorMemoryAllocation, a launch with cudaErrorLaunchOutOfResources; no sticky error), which
// runs nothing of it, and the next call asks again.
[[noreturn]] void workersRefusedAtFirstWork(FirstWork first)
{
    const int n = testkernels::kReduceBlock;
    const std::vector<float> ones(n, 1.0f);
    float* in = nullptr;
    // Mapped host memory, which the host sets and reads without queuing work.
    float* out = nullptr;
    float* outOnDevice = nullptr;
    const float unset = -1.0f;
    expectError(cudaSuccess, cudaMalloc(&in, n * sizeof(float)), "the input");
    expectError(cudaSuccess, cudaHostAlloc(&out, sizeof(float), cudaHostAllocMapped), "the output");
    expectError(cudaSuccess, cudaHostGetDevicePointer(reinterpret_cast<void**>(&outOnDevice), out, 0),
                "the output's device address");
    *out = unset;
    cudaStream_t stream = nullptr;
    expectError(cudaSuccess, cudaStreamCreate(&stream), "a stream");
    cudacpu::testing::failResource(Resource::WorkerThread, 1);
    cudaError_t refusal = cudaErrorMemoryAllocation;
    switch (first) {
    case FirstWork::CopyOnTheLegacyStream:
        expectError(refusal, cudaMemcpy(outOnDevice, ones.data(), sizeof(float), cudaMemcpyHostToDevice),
                    "the copy without the workers");
        break;
    case FirstWork::Launch:
        refusal = cudaErrorLaunchOutOfResources;
        expectError(refusal, testkernels::blockSums(in, outOnDevice, n, stream), "the launch without the workers");
        break;
    case FirstWork::Fill:
        expectError(refusal, cudaMemsetAsync(outOnDevice, 0, sizeof(float), stream), "the fill without the workers");
        break;
    }
    expectError(refusal, cudaGetLastError(), "the last error");
    expectError(cudaSuccess, cudaStreamSynchronize(stream), "the stream after the refused call");
    expectError(cudaSuccess, cudaDeviceSynchronize(), "the device after the refused call");
    expect(*out == unset, "the refused call ran");
    expectError(cudaSuccess, sumBlocks(stream, 4), "the sums on the stream");
    expectError(cudaSuccess, sumBlocks(nullptr, 4), "the sums on the legacy stream");
    cudaStreamDestroy(stream);
    cudaFree(in);
    cudaFreeHost(out);
    endChild();
}

TEST(RefusedResources, TheWorkersTheSystemRefusesFailTheCallThatNeedsThem)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const FirstWork first : {FirstWork::CopyOnTheLegacyStream, FirstWork::Launch, FirstWork::Fill}) {
        SCOPED_TRACE(static_cast<int>(first));
        EXPECT_EXIT(workersRefusedAtFirstWork(first), ::testing::ExitedWithCode(0), "");
    }
}

// A launch whose blocks cannot have their fiber stacks or the memory for their threads' state
// (the first stacks or a later one, the runner contexts or the state of tracked threads) fails with
// cudaErrorLaunchOutOfResources from cudaLaunchKernel, as on a device, and nothing else fails: the
// error is no sticky one, the stream runs its next launch to the right sums, and the memory of the
// refused launch is freed.
[[noreturn]] void blockResourceRefused(Resource resource, unsigned occurrence, cudacpu::testing::BlockMode mode)
{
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.resource)) + " at " + std::to_string(c.occurrence) +
                     (c.mode == BlockMode::Fibers ? " on fibers" : ""));
        EXPECT_EXIT(blockResourceRefused(c.resource, c.occurrence, c.mode), ::testing::ExitedWithCode(0), "");
    }
}

// The system refuses every fiber stack asked for once a launch of the shape has reserved its own:
// blocks running at once on several workers, each with its threads all parked at a barrier, find
// the shared stacks lent to each other and wait for them, so that every launch runs to the right
// sums and nothing fails, whichever order the workers lend and give back in.
[[noreturn]] void stacksRefusedWhileBlocksRun()
{
    cudacpu::testing::setBlockMode(cudacpu::testing::BlockMode::Fibers);
    cudaStream_t stream = nullptr;
    expectError(cudaSuccess, cudaStreamCreate(&stream), "the stream");
    expectError(cudaSuccess, sumBlocks(stream, 1), "the sums that reserve the stacks");
    for (unsigned n = 1; n <= 2048; ++n)
        cudacpu::testing::failResource(Resource::FiberStack, n);
    for (int round = 0; round < 16; ++round)
        expectError(cudaSuccess, sumBlocks(stream, 32), "the sums of round " + std::to_string(round));
    expectError(cudaSuccess, cudaDeviceSynchronize(), "the device");
    cudaStreamDestroy(stream);
    endChild();
}

TEST(RefusedResources, BlocksShortOfSharedStacksWaitForThoseLent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(stacksRefusedWhileBlocksRun(), ::testing::ExitedWithCode(0), "");
}

} // namespace
