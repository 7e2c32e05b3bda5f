// The host patterns that outgrew the stand-in's budget, at full size and one after another in one
// process (CTest runs it so): streams of large barrier blocks at once, a stream per frame (with one
// wait at the end, with each stream waited for, or with no wait at all), and host threads with
// streams of their own. Each keeps the process
// within the budget's bounds on threads and mappings while it runs, gives every sum, and leaves no
// more than the budget keeps a moment after. The sanitizer builds skip it: their budget is checked
// by the smaller cases of cudacpu_tests.
#include <thread>
#include <vector>

#include "budget_bounds.h"
#include "gpu_test_support.h"
#include "process_counts.h"
#include "test_kernels.h"

namespace {

using namespace TestSupport;

constexpr int kBlock = 1024;

class BudgetStress : public GpuTest {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "at full size in the release build only";
#endif
        GpuTest::SetUp();
        m_base = TestSupport::mappings();
    }

    // What the pattern leaves once its streams are gone and the pool has trimmed.
    void expectSettled(std::size_t largestBlock)
    {
        EXPECT_TRUE(eventually([&] { return TestSupport::mappings() <= settledBound(m_base, largestBlock); }))
            << TestSupport::mappings() << " mappings stay, from " << m_base;
        EXPECT_TRUE(eventually([&] { return TestSupport::threads() <= threadBound(0); }))
            << TestSupport::threads() << " threads stay";
    }

    std::size_t m_base = 0;
};

void expectSums(const DeviceBuffer<int>& sums, int blocksPerLaunch, int blockSize)
{
    const std::vector<int> got = sums.download();
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(expectedSum(static_cast<int>(i % blocksPerLaunch), blockSize), got[i]) << "at " << i;
    }
}

TEST_F(BudgetStress, StreamsOfLargeBarrierBlocksAtOnce)
{
    constexpr int kStreams = 128;
    constexpr int kBlocks = 4;
    DeviceBuffer<int> sums(kStreams * kBlocks);
    std::vector<cudaStream_t> streams(kStreams);
    ProcessPeak peak;
    for (int s = 0; s < kStreams; ++s) {
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&streams[s], cudaStreamNonBlocking));
        ASSERT_CUDA_OK(testkernels::sharedSums(sums.get() + s * kBlocks, kBlocks, kBlock, streams[s]));
    }
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    peak.stop();
    expectSums(sums, kBlocks, kBlock);
    EXPECT_LE(peak.threads(), threadBound(kStreams));
    EXPECT_LE(peak.mappings(), mappingBound(m_base, residentThreads(), threadBound(kStreams)));
    // The memory the burst took is had again: a copy works.
    int value = 0;
    EXPECT_CUDA_OK(cudaMemcpy(&value, sums.get(), sizeof value, cudaMemcpyDeviceToHost));
    for (cudaStream_t stream : streams)
        ASSERT_CUDA_OK(cudaStreamDestroy(stream));
    expectSettled(kBlock);
}

TEST_F(BudgetStress, AStreamPerFrameWithOneWaitAtTheEnd)
{
    constexpr int kFrames = 3000;
    constexpr int kBlocks = 16;
    DeviceBuffer<int> sums(kBlocks);
    ProcessPeak peak;
    for (int f = 0; f < kFrames; ++f) {
        cudaStream_t stream = nullptr;
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking)) << "frame " << f;
        ASSERT_CUDA_OK(testkernels::sharedSums(sums.get(), kBlocks, kBlock, stream)) << "frame " << f;
        ASSERT_CUDA_OK(cudaStreamDestroy(stream));
    }
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    peak.stop();
    expectSums(sums, kBlocks, kBlock);
    EXPECT_LE(peak.threads(), threadBound(0));
    EXPECT_LE(peak.mappings(), mappingBound(m_base, residentThreads(), threadBound(0)));
    expectSettled(kBlock);
}

TEST_F(BudgetStress, AStreamPerCycleWithNoWait)
{
    constexpr int kCycles = 5000;
    constexpr int kBlockSize = 64;
    DeviceBuffer<int> sums(1);
    ProcessPeak peak;
    for (int c = 0; c < kCycles; ++c) {
        cudaStream_t stream = nullptr;
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking)) << "cycle " << c;
        ASSERT_CUDA_OK(testkernels::sharedSums(sums.get(), 1, kBlockSize, stream)) << "cycle " << c;
        ASSERT_CUDA_OK(cudaStreamDestroy(stream));
    }
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    peak.stop();
    expectSums(sums, 1, kBlockSize);
    EXPECT_LE(peak.threads(), threadBound(0));
    EXPECT_LE(peak.mappings(), mappingBound(m_base, residentThreads(), threadBound(0)));
    expectSettled(kBlock);
}

TEST_F(BudgetStress, AStreamPerFrameEachWaitedFor)
{
    constexpr int kFrames = 5000;
    DeviceBuffer<int> sums(1);
    ProcessPeak peak;
    for (int f = 0; f < kFrames; ++f) {
        cudaStream_t stream = nullptr;
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking)) << "frame " << f;
        ASSERT_CUDA_OK(testkernels::sharedSums(sums.get(), 1, 64, stream)) << "frame " << f;
        ASSERT_CUDA_OK(cudaStreamSynchronize(stream)) << "frame " << f;
        ASSERT_CUDA_OK(cudaStreamDestroy(stream));
    }
    peak.stop();
    expectSums(sums, 1, 64);
    EXPECT_LE(peak.threads(), threadBound(1));
    expectSettled(kBlock);
}

TEST_F(BudgetStress, HostThreadsWithStreamsOfTheirOwn)
{
    constexpr int kHostThreads = 8;
    constexpr int kLaunches = 20;
    constexpr int kBlocks = 64;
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
    peak.stop();
    expectSums(sums, kBlocks, kBlock);
    const std::size_t threads = threadBound(kHostThreads, kHostThreads + 4);
    EXPECT_LE(peak.threads(), threads);
    EXPECT_LE(peak.mappings(), mappingBound(m_base, residentThreads(), threads));
    expectSettled(kBlock);
}

} // namespace
