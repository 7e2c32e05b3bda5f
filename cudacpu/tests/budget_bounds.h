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

// Threads the process may have, however many streams it holds, busy, waiting or destroyed: the
// stand-in's workers and the stack pool's trimmer, and the host's own (`hostThreads`, gtest's and a
// sampler's included).
inline std::size_t threadBound(std::size_t hostThreads = 4)
{
    return cudacpu::kMaxWorkerThreads + 1 + hostThreads;
}

// The threads of resident blocks the device reports room for: the most fiber stacks it shares.
inline std::size_t residentThreads()
{
    cudaDeviceProp p{};
    EXPECT_CUDA_OK(cudaGetDeviceProperties(&p, 0));
    return static_cast<std::size_t>(p.multiProcessorCount) * static_cast<std::size_t>(p.maxThreadsPerMultiProcessor);
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer maps about eight more for each fiber that runs at once, and keeps them for later
// fibers: what the stand-in gives back after a burst stays mapped by the sanitizer.
inline constexpr std::size_t kMappingsPerStack = 12;
inline constexpr bool kStacksGoBack = false;
#else
inline constexpr std::size_t kMappingsPerStack = 2;
inline constexpr bool kStacksGoBack = true;
#endif

// Mappings a process that had `base` may have with `threads` threads running: those of each of
// `sharedStacks` stacks, and for each thread its own stack and its scheduler's two stacks (two
// mappings each), with room for the allocator's arenas.
inline std::size_t mappingBound(std::size_t base, std::size_t sharedStacks, std::size_t threads)
{
    return base + kMappingsPerStack * sharedStacks + 6 * threads + 256;
}

// What may stay once the streams are destroyed and the stack pool has trimmed: the workers started
// and the pool's trimmer, and the stacks that the largest block launched keeps.
inline std::size_t settledBound(std::size_t base, std::size_t largestBlock)
{
    if (!kStacksGoBack)
        return mappingBound(base, residentThreads(), threadBound());
    return base + 2 * largestBlock + 6 * (cudacpu::testing::workerThreads() + 1) + 128;
}

// Under ThreadSanitizer, which takes far longer over each thread and fiber, the patterns run
// smaller.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kPatternScale = 4;
#else
inline constexpr int kPatternScale = 1;
#endif

} // namespace TestSupport
