// The stand-in's budget (device_functions.h) under the host patterns that outgrew it: streams of
// large barrier blocks at once, a stream per frame, host threads with streams of their own. The
// threads and mappings stay bounded while the work runs, and a moment after it the stacks a burst
// took are gone. Each pattern runs in a process of its own, which no earlier test has grown.
#include <cstdlib>
#include <thread>
#include <vector>

#include "budget_bounds.h"
#include "gpu_test_support.h"
#include "process_counts.h"
#include "test_kernels.h"

namespace {

using TestSupport::eventually;
using TestSupport::expectedSum;
using TestSupport::mappingBound;
using TestSupport::ProcessPeak;
using TestSupport::residentThreads;
using TestSupport::settledBound;
using TestSupport::threadBound;

constexpr int kBlock = 1024;

// Runs `body` in a child process, which exits 0 unless a check failed.
template <class Body>
void inChild(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Streams each run four 1024-thread blocks that sum through shared memory, all at once: the
// shared stacks stay within the reported room, and a moment after the burst they are unmapped.
TEST(ResourceBudget, ConcurrentBarrierBlocksStayWithinTheRoomAndGiveTheirStacksBack)
{
    inChild([] {
        constexpr int kStreams = 16;
        constexpr int kBlocks = 4;
        const std::size_t base = TestSupport::mappings();
        DeviceBuffer<int> sums(kStreams * kBlocks);
        std::vector<cudaStream_t> streams(kStreams);
        ProcessPeak peak;
        for (int s = 0; s < kStreams; ++s) {
            ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&streams[s], cudaStreamNonBlocking));
            ASSERT_CUDA_OK(testkernels::sharedSums(sums.get() + s * kBlocks, kBlocks, kBlock, streams[s]));
        }
        for (cudaStream_t stream : streams)
            ASSERT_CUDA_OK(cudaStreamDestroy(stream));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        peak.stop();
        const std::vector<int> got = sums.download();
        for (int i = 0; i < kStreams * kBlocks; ++i)
            ASSERT_EQ(expectedSum(i % kBlocks, kBlock), got[i]) << "block " << i;
        EXPECT_LE(peak.threads(), threadBound(kStreams));
        EXPECT_LE(peak.mappings(), mappingBound(base, residentThreads(), threadBound(kStreams)));
        EXPECT_TRUE(eventually([&] { return TestSupport::mappings() <= settledBound(base, kBlock); }))
            << TestSupport::mappings() << " mappings stay, from " << base;
    });
}

// A stream per frame, each with one barrier block and destroyed at once, one wait at the end:
// destroyed streams' threads do not pile up, and nothing they mapped stays.
TEST(ResourceBudget, AStreamPerFrameKeepsThreadsAndMappingsBounded)
{
    inChild([] {
        constexpr int kFrames = 1000;
        constexpr int kBlockSize = 64;
        const std::size_t base = TestSupport::mappings();
        DeviceBuffer<int> sums(kFrames);
        ProcessPeak peak;
        for (int f = 0; f < kFrames; ++f) {
            cudaStream_t stream = nullptr;
            ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
            ASSERT_CUDA_OK(testkernels::sharedSums(sums.get() + f, 1, kBlockSize, stream));
            ASSERT_CUDA_OK(cudaStreamDestroy(stream));
        }
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        peak.stop();
        const std::vector<int> got = sums.download();
        for (int f = 0; f < kFrames; ++f)
            ASSERT_EQ(expectedSum(0, kBlockSize), got[f]) << "frame " << f;
        EXPECT_LE(peak.threads(), threadBound(0));
        EXPECT_TRUE(eventually([&] { return TestSupport::mappings() <= settledBound(base, kBlockSize); }))
            << TestSupport::mappings() << " mappings stay, from " << base;
    });
}

// Host threads, each with a stream of its own, launch barrier kernels at once.
TEST(ResourceBudget, HostThreadsWithStreamsOfTheirOwnStayWithinTheBudget)
{
    inChild([] {
        constexpr int kHostThreads = 8;
        constexpr int kLaunches = 4;
        constexpr int kBlocks = 8;
        const std::size_t base = TestSupport::mappings();
        DeviceBuffer<int> sums(kHostThreads * kBlocks);
        ProcessPeak peak;
        std::vector<std::thread> hosts;
        for (int h = 0; h < kHostThreads; ++h) {
            hosts.emplace_back([&sums, h] {
                cudaStream_t stream = nullptr;
                ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
                for (int l = 0; l < kLaunches; ++l)
                    EXPECT_CUDA_OK(testkernels::sharedSums(sums.get() + h * kBlocks, kBlocks, kBlock, stream));
                EXPECT_CUDA_OK(cudaStreamSynchronize(stream));
                EXPECT_CUDA_OK(cudaStreamDestroy(stream));
            });
        }
        for (std::thread& t : hosts)
            t.join();
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        peak.stop();
        const std::vector<int> got = sums.download();
        for (int i = 0; i < kHostThreads * kBlocks; ++i)
            ASSERT_EQ(expectedSum(i % kBlocks, kBlock), got[i]) << "block " << i;
        const std::size_t threads = threadBound(kHostThreads, kHostThreads + 4);
        EXPECT_LE(peak.threads(), threads);
        EXPECT_LE(peak.mappings(), mappingBound(base, residentThreads(), threads));
        EXPECT_TRUE(eventually([&] { return TestSupport::mappings() <= settledBound(base, kBlock); }))
            << TestSupport::mappings() << " mappings stay, from " << base;
    });
}

} // namespace
