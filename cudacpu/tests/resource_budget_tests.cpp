// The stand-in's budget (device_functions.h) under the host patterns that outgrew it: streams of
// large barrier blocks at once, a stream per frame, host threads with streams of their own. The
// threads and mappings stay bounded while the work runs, and a moment after it the stacks a burst
// took are gone. Each pattern runs in a process of its own, which no earlier test has grown.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "budget_bounds.h"
#include "budget_patterns.h"
#include "gpu_test_support.h"
#include "process_counts.h"
#include "test_kernels.h"

namespace {

using TestSupport::eventually;
using TestSupport::expectedSum;
using TestSupport::FrameWait;
using TestSupport::GatedWork;
using TestSupport::kPatternScale;
using TestSupport::mappingBound;
using TestSupport::PatternPeak;
using TestSupport::ProcessPeak;
using TestSupport::residentThreads;
using TestSupport::runStreamsWaitingOnAGate;
using TestSupport::settledBound;
using TestSupport::threadBound;

constexpr int kBlock = 1024;

// Runs `body` in a child process, which exits 0 unless a check failed; its failures are written
// to standard error, which the parent shows.
template <class Body>
void inChild(Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A check in a child process: a failure is written to standard error as well, which the parent
// shows (the child's test output is not).
void expectAtMost(const char* what, std::size_t got, std::size_t most)
{
    if (got <= most)
        return;
    std::fprintf(stderr, "%s: %zu, more than %zu\n", what, got, most);
    ADD_FAILURE() << what << ": " << got << ", more than " << most;
}

// The process's mappings come down to what the budget keeps once the streams are gone.
void expectSettled(std::size_t base, std::size_t largestBlock)
{
    const std::size_t most = settledBound(base, largestBlock);
    if (!eventually([&] { return TestSupport::mappings() <= most; }))
        expectAtMost("mappings left a while after the work", TestSupport::mappings(), most);
}

// Streams each run 1024-thread blocks (four, one under ThreadSanitizer) that sum through shared
// memory, all at once: the shared stacks stay within the reported room, and a moment after the
// burst they are unmapped.
TEST(ResourceBudget, ConcurrentBarrierBlocksStayWithinTheRoomAndGiveTheirStacksBack)
{
    inChild([] {
        constexpr int kStreams = 16 / kPatternScale;
        const std::size_t base = TestSupport::mappings();
        PatternPeak peak;
        runStreamsOfBarrierBlocksAtOnce(kStreams, 4 / kPatternScale, kBlock, true, peak);
        if (::testing::Test::HasFatalFailure())
            return;
        expectAtMost("threads at most", peak.threads, threadBound());
        expectAtMost("mappings at most", peak.mappings, mappingBound(base, residentThreads(), threadBound()));
        expectSettled(base, kBlock);
    });
}

// A stream per frame, each with one barrier block and destroyed at once, one wait at the end:
// the threads stay bounded, and nothing the frames mapped stays.
TEST(ResourceBudget, AStreamPerFrameKeepsThreadsAndMappingsBounded)
{
    inChild([] {
        constexpr int kBlockSize = 64;
        const std::size_t base = TestSupport::mappings();
        PatternPeak peak;
        runAStreamPerFrame(400 / kPatternScale, 1, kBlockSize, FrameWait::OnceAtTheEnd, peak);
        if (::testing::Test::HasFatalFailure())
            return;
        expectAtMost("threads at most", peak.threads, threadBound());
        expectSettled(base, kBlockSize);
    });
}

// Many streams held alive, each given a small barrier kernel and waited for: once idle they hold
// no thread and nothing mapped, and work given to all of them again still runs right.
TEST(ResourceBudget, IdleStreamsHoldNoThreads)
{
    inChild([] {
        constexpr int kStreams = 2000 / kPatternScale;
        constexpr int kBlockSize = 64;
        const std::size_t base = TestSupport::mappings();
        DeviceBuffer<int> sums(kStreams);
        std::vector<cudaStream_t> streams(kStreams);
        for (cudaStream_t& stream : streams)
            ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            // Done before the launches: the streams do not order with the legacy stream.
            ASSERT_CUDA_OK(cudaMemset(sums.get(), 0, kStreams * sizeof(int)));
            ASSERT_CUDA_OK(cudaDeviceSynchronize());
            for (int s = 0; s < kStreams; ++s)
                ASSERT_CUDA_OK(testkernels::sharedSums(sums.get() + s, 1, kBlockSize, streams[s]));
            for (cudaStream_t stream : streams)
                ASSERT_CUDA_OK(cudaStreamSynchronize(stream));
            const std::vector<int> got = sums.download();
            for (int s = 0; s < kStreams; ++s)
                ASSERT_EQ(expectedSum(0, kBlockSize), got[s]) << "stream " << s;
            const std::size_t most = threadBound();
            if (!eventually([&] { return TestSupport::threads() <= most; }))
                expectAtMost("threads a while after the streams are idle", TestSupport::threads(), most);
            expectSettled(base, kBlockSize);
        }
        for (cudaStream_t stream : streams)
            ASSERT_CUDA_OK(cudaStreamDestroy(stream));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
    });
}

// Streams waiting on a gate the host opens last, destroyed with a fill queued or held with a
// barrier kernel queued: no call waits for them, and they hold no thread.
TEST(ResourceBudget, StreamsWaitingOnAGateHoldNoThreads)
{
    const struct {
        GatedWork work;
        bool destroy;
    } cases[] = {{GatedWork::Fill, true}, {GatedWork::Launch, false}, {GatedWork::Launch, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.work == GatedWork::Fill ? "fills" : "launches") +
                     (c.destroy ? ", destroyed" : ", held"));
        inChild([c] {
            constexpr int kStreams = 256 / kPatternScale;
            const std::size_t base = TestSupport::mappings();
            PatternPeak peak;
            runStreamsWaitingOnAGate(kStreams, c.work, c.destroy, peak);
            if (::testing::Test::HasFatalFailure())
                return;
            expectAtMost("threads at most", peak.threads, threadBound());
            expectAtMost("mappings at most", peak.mappings, mappingBound(base, residentThreads(), threadBound()));
        });
    }
}

// Host threads, each with a stream of its own, launch barrier kernels at once.
TEST(ResourceBudget, HostThreadsWithStreamsOfTheirOwnStayWithinTheBudget)
{
    inChild([] {
        constexpr int kHostThreads = 8;
        const std::size_t base = TestSupport::mappings();
        PatternPeak peak;
        runHostThreadsWithStreamsOfTheirOwn(kHostThreads, 4 / kPatternScale, 4 / kPatternScale, kBlock, peak);
        if (::testing::Test::HasFatalFailure())
            return;
        const std::size_t threads = threadBound(kHostThreads + 4);
        expectAtMost("threads at most", peak.threads, threads);
        expectAtMost("mappings at most", peak.mappings, mappingBound(base, residentThreads(), threads));
        expectSettled(base, kBlock);
    });
}

// The stacks are a budget of all devices together: tables of 4 and of 64 devices (4 alone in the
// sanitizer builds) whose rooms are all full of 1024-thread blocks waiting after a barrier stay
// within kMaxResidentThreads stacks, the blocks that fit in it all wait at once, the others wait for
// their stacks, and every block runs to its end.
TEST(ResourceBudget, FullRoomsOfManyDevicesShareOneStackBudget)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers take seconds over each thousand fibres: they run the four-device table alone.
    const std::vector<int> tables{4};
#else
    const std::vector<int> tables{4, 64};
#endif
    for (const int devices : tables) {
        SCOPED_TRACE(devices);
        inChild([devices] {
            cudacpu::testing::setDeviceCount(devices);
            const std::size_t base = TestSupport::mappings();
            ProcessPeak sampled;
            TestSupport::HostFlag flag;
            int* passedHost = nullptr;
            int* passed = nullptr;
            ASSERT_CUDA_OK(cudaHostAlloc(&passedHost, sizeof(int), cudaHostAllocMapped));
            ASSERT_CUDA_OK(cudaHostGetDevicePointer(reinterpret_cast<void**>(&passed), passedHost, 0));
            *passedHost = 0;
            const auto passedCount = [&] { return std::atomic_ref<int>(*passedHost).load(); };
            std::vector<std::pair<int, cudaStream_t>> streams;
            for (int d = 0; d < devices; ++d) {
                ASSERT_CUDA_OK(cudaSetDevice(d));
                cudaDeviceProp p{};
                ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, d));
                for (int b = 0; b < p.multiProcessorCount * p.maxBlocksPerMultiProcessor; ++b) {
                    cudaStream_t s;
                    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&s, cudaStreamNonBlocking));
                    ASSERT_CUDA_OK(testkernels::spinAfterBarrier(flag.device(), passed, kBlock, s));
                    streams.emplace_back(d, s);
                }
            }
            const int blocks = static_cast<int>(streams.size());
            // Each block's first thread runs on its worker's own stack; the others share the budget.
            const int atOnce = std::min<int>(blocks, cudacpu::kMaxResidentThreads / (kBlock - 1));
            if (!eventually([&] { return passedCount() >= atOnce; }))
                ADD_FAILURE() << passedCount() << " of " << atOnce << " blocks passed their barrier at once";
            flag.release();
            for (const auto& [d, s] : streams) {
                ASSERT_CUDA_OK(cudaSetDevice(d));
                ASSERT_CUDA_OK(cudaStreamSynchronize(s));
                ASSERT_CUDA_OK(cudaStreamDestroy(s));
            }
            sampled.stop();
            EXPECT_EQ(blocks, passedCount());
            EXPECT_FALSE(flag.expired());
            ASSERT_CUDA_OK(cudaFreeHost(passedHost));
            expectAtMost("threads at most", sampled.threads(), threadBound());
            expectAtMost("mappings at most", sampled.mappings(),
                         mappingBound(base, cudacpu::kMaxResidentThreads, threadBound()));
        });
    }
}

} // namespace
