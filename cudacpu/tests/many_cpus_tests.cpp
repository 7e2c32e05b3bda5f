// The stand-in on a host of 1,024 CPUs, which reported_cpus_preload makes sched_getaffinity report
// (CTest runs this program with it preloaded): 64 streams each run blocks of 1024 threads that all
// wait at barriers at once, with the process's mappings far below the system's limit
// (vm.max_map_count, 65,530 by default) and below a bound that holds whatever the CPU count; and a
// stream per cycle with the threads bounded as well.
#include <sched.h>

#include <cstddef>
#include <numeric>
#include <vector>

#include "budget_bounds.h"
#include "budget_patterns.h"
#include "gpu_test_support.h"
#include "process_counts.h"
#include "test_kernels.h"

namespace {

using TestSupport::ProcessPeak;
using TestSupport::threadBound;

int reportedCpus()
{
    constexpr int kMostCpus = 4096;
    cpu_set_t* set = CPU_ALLOC(kMostCpus);
    const std::size_t bytes = CPU_ALLOC_SIZE(kMostCpus);
    CPU_ZERO_S(bytes, set);
    const int cpus = sched_getaffinity(0, bytes, set) == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    return cpus;
}

// What the stand-in may map whatever the host and the streams: its shared fiber stacks (the
// reported room, two mappings each), the threads and stacks of its workers.
std::size_t mappingBound(std::size_t base)
{
    return TestSupport::mappingBound(base, TestSupport::residentThreads(), threadBound());
}

TEST(ManyCpus, SixtyFourStreamsOfLargeBlocksRunWithBoundedMappings)
{
    cudaDeviceProp properties{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&properties, 0));
    ASSERT_EQ(1024, reportedCpus()) << "run with reported_cpus_preload preloaded, as CTest does";
    // The room the device reports is the room the stand-in holds, not one multiprocessor per CPU.
    EXPECT_EQ(static_cast<int>(cudacpu::kMaxMultiprocessors), properties.multiProcessorCount);

    constexpr int kStreams = 64;
    constexpr int kBlock = 1024;
    constexpr int kBlocks = 2;
    constexpr int n = kBlock * kBlocks;
    std::vector<int> values(n);
    std::iota(values.begin(), values.end(), 0);
    std::vector<cudaStream_t> streams(kStreams);
    DeviceBuffer<int> in(std::size_t{kStreams} * n);
    DeviceBuffer<int> out(std::size_t{kStreams} * n);
    std::vector<std::vector<int>> reversed(kStreams, std::vector<int>(n, -1));
    const std::size_t base = TestSupport::mappings();
    ProcessPeak peak;
    for (int s = 0; s < kStreams; ++s) {
        int* const from = in.get() + static_cast<std::size_t>(s) * n;
        int* const to = out.get() + static_cast<std::size_t>(s) * n;
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&streams[s], cudaStreamNonBlocking));
        ASSERT_CUDA_OK(cudaMemcpyAsync(from, values.data(), n * sizeof(int), cudaMemcpyHostToDevice, streams[s]));
        ASSERT_CUDA_OK(testkernels::reverseBlocks(from, to, n, kBlock, streams[s]));
        ASSERT_CUDA_OK(cudaMemcpyAsync(reversed[s].data(), to, n * sizeof(int), cudaMemcpyDeviceToHost, streams[s]));
    }
    for (cudaStream_t stream : streams)
        ASSERT_CUDA_OK(cudaStreamSynchronize(stream));
    peak.stop();
    for (int s = 0; s < kStreams; ++s) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(i / kBlock * kBlock + kBlock - 1 - i % kBlock, reversed[s][i]) << "stream " << s << ", at " << i;
    }
    EXPECT_LE(peak.mappings(), mappingBound(base));
    EXPECT_LE(peak.threads(), threadBound());
    for (cudaStream_t stream : streams)
        ASSERT_CUDA_OK(cudaStreamDestroy(stream));
}

} // namespace

namespace {

// A stream per cycle, each with one barrier block and destroyed at once, never waited for: the
// threads stay bounded with a worker per CPU up to the budget's limit.
TEST(ManyCpus, AStreamPerCycleKeepsTheThreadsBounded)
{
    TestSupport::PatternPeak peak;
    ASSERT_NO_FATAL_FAILURE(TestSupport::runAStreamPerFrame(2000, 1, 64, TestSupport::FrameWait::OnceAtTheEnd, peak));
    EXPECT_LE(peak.threads, threadBound());
}

} // namespace
