// The host patterns that outgrew the stand-in's budget, at full size and one after another in one
// process (CTest runs it so): streams of large barrier blocks at once, a stream per frame (with one
// wait at the end, with each stream waited for, or with no wait at all), host threads with
// streams of their own, and destroyed or busy streams waiting on a gate. Each keeps the process
// within the budget's bounds on threads and mappings while it runs, gives every sum, and leaves no
// more than the budget keeps a moment after. The sanitizer builds skip it: their budget is checked
// by the smaller cases of cudacpu_tests.
#include "budget_bounds.h"
#include "budget_patterns.h"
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
        EXPECT_TRUE(eventually([&] { return TestSupport::threads() <= threadBound(); }))
            << TestSupport::threads() << " threads stay";
    }

    std::size_t m_base = 0;
};

TEST_F(BudgetStress, StreamsOfLargeBarrierBlocksAtOnce)
{
    constexpr int kStreams = 128;
    PatternPeak peak;
    ASSERT_NO_FATAL_FAILURE(runStreamsOfBarrierBlocksAtOnce(kStreams, 4, kBlock, false, peak));
    EXPECT_LE(peak.threads, threadBound());
    EXPECT_LE(peak.mappings, mappingBound(m_base, residentThreads(), threadBound()));
    // The memory the burst took is had again: a copy works.
    DeviceBuffer<int> copied(1);
    int value = 0;
    EXPECT_CUDA_OK(cudaMemcpy(&value, copied.get(), sizeof value, cudaMemcpyDeviceToHost));
    expectSettled(kBlock);
}

TEST_F(BudgetStress, AStreamPerFrameWithOneWaitAtTheEnd)
{
    PatternPeak peak;
    ASSERT_NO_FATAL_FAILURE(runAStreamPerFrame(3000, 16, kBlock, FrameWait::OnceAtTheEnd, peak));
    EXPECT_LE(peak.threads, threadBound());
    EXPECT_LE(peak.mappings, mappingBound(m_base, residentThreads(), threadBound()));
    expectSettled(kBlock);
}

TEST_F(BudgetStress, AStreamPerCycleWithNoWait)
{
    PatternPeak peak;
    ASSERT_NO_FATAL_FAILURE(runAStreamPerFrame(5000, 1, 64, FrameWait::OnceAtTheEnd, peak));
    EXPECT_LE(peak.threads, threadBound());
    EXPECT_LE(peak.mappings, mappingBound(m_base, residentThreads(), threadBound()));
    expectSettled(kBlock);
}

TEST_F(BudgetStress, AStreamPerFrameEachWaitedFor)
{
    PatternPeak peak;
    ASSERT_NO_FATAL_FAILURE(runAStreamPerFrame(5000, 1, 64, FrameWait::EachFrame, peak));
    EXPECT_LE(peak.threads, threadBound());
    expectSettled(kBlock);
}

TEST_F(BudgetStress, HostThreadsWithStreamsOfTheirOwn)
{
    constexpr int kHostThreads = 8;
    PatternPeak peak;
    ASSERT_NO_FATAL_FAILURE(runHostThreadsWithStreamsOfTheirOwn(kHostThreads, 20, 64, kBlock, peak));
    const std::size_t threads = threadBound(kHostThreads + 4);
    EXPECT_LE(peak.threads, threads);
    EXPECT_LE(peak.mappings, mappingBound(m_base, residentThreads(), threads));
    expectSettled(kBlock);
}

// Destroyed streams each waiting on a gate the host opens last, 64 of them (as many as the
// stand-in once let end at a time) and 1,000: making a stream does not wait for them.
TEST_F(BudgetStress, DestroyedStreamsWaitingOnAGate)
{
    for (const int streams : {64, 1000}) {
        SCOPED_TRACE(streams);
        PatternPeak peak;
        ASSERT_NO_FATAL_FAILURE(runStreamsWaitingOnAGate(streams, GatedWork::Fill, true, peak));
        EXPECT_LE(peak.threads, threadBound());
        EXPECT_LE(peak.mappings, mappingBound(m_base, residentThreads(), threadBound()));
    }
    expectSettled(64);
}

// 1,000 streams busy at once, each with a barrier kernel waiting on the gate.
TEST_F(BudgetStress, AThousandStreamsBusyAtOnce)
{
    PatternPeak peak;
    ASSERT_NO_FATAL_FAILURE(runStreamsWaitingOnAGate(1000, GatedWork::Launch, false, peak));
    EXPECT_LE(peak.threads, threadBound());
    EXPECT_LE(peak.mappings, mappingBound(m_base, residentThreads(), threadBound()));
    expectSettled(64);
}

} // namespace
