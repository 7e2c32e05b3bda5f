// The bounds of the stand-in's budget (device_functions.h) that a test holds a process to, and the
// sums of the barrier kernel (testkernels::sharedSums) the budget tests run.
#pragma once

#include <cstddef>

#include "gpu_test_support.h"

namespace TestSupport {

inline int expectedSum(int block, int blockSize)
{
    return block * blockSize + blockSize * (blockSize - 1) / 2;
}

// Threads the process may have: the stand-in's workers, the threads of destroyed streams still at
// their work and of the `liveStreams` the host holds, the legacy stream's and the stack pool's, a
// few stream threads past their work that the system has yet to end; and the host's own
// (`hostThreads`, gtest's and a sampler's included).
inline std::size_t threadBound(std::size_t liveStreams, std::size_t hostThreads = 4)
{
    constexpr std::size_t kExiting = 16;
    return cudacpu::kMaxWorkerThreads + cudacpu::kMaxEndingStreamThreads + liveStreams + 2 + kExiting + hostThreads;
}

// The threads of resident blocks the device reports room for: the most fiber stacks it shares.
inline std::size_t residentThreads()
{
    cudaDeviceProp p{};
    EXPECT_CUDA_OK(cudaGetDeviceProperties(&p, 0));
    return static_cast<std::size_t>(p.multiProcessorCount) * static_cast<std::size_t>(p.maxThreadsPerMultiProcessor);
}

// Mappings a process that had `base` may have with `threads` threads running: two for each of
// `sharedStacks` stacks, and for each thread its own stack and its scheduler's two stacks (two
// mappings each), with room for the allocator's arenas.
inline std::size_t mappingBound(std::size_t base, std::size_t sharedStacks, std::size_t threads)
{
    return base + 2 * sharedStacks + 6 * threads + 256;
}

// What may stay once the streams are destroyed and the stack pool has trimmed: the workers, and
// the stacks that the largest block launched keeps.
inline std::size_t settledBound(std::size_t base, std::size_t largestBlock)
{
    return mappingBound(base, largestBlock, threadBound(0));
}

} // namespace TestSupport
