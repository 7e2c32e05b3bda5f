// Forked children. A child of a process that used the stand-in gets cudaErrorInitializationError
// from every runtime call and ends, its exit included, however the fork falls against the parent's
// streams, blocks and stack trimming; a child of a process that never used it, and a child that
// execs, use the stand-in as any process does. Each child is waited for with a bound far beyond
// what it needs: one still running then hangs, and is killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "budget_bounds.h"
#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBlocks = 8;
constexpr int kBlockSize = 256;
// A hang guard: a child that deadlocked is killed then; one that works ends in well under a second.
constexpr auto kChildBound = 60s;

// How a child ended: its wait status, or nothing when it was still running after kChildBound (it
// is then killed).
std::optional<int> waitBounded(pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + kChildBound;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
}

std::string describe(std::optional<int> status)
{
    if (!status)
        return "still running after " + std::to_string(kChildBound.count()) + " s";
    if (WIFSIGNALED(*status))
        return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "exited with " + std::to_string(WEXITSTATUS(*status));
}

bool exitedWith(std::optional<int> status, int code)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// Launches barrier blocks on a stream, waits for them and checks their sums.
bool sumsOnAStream(cudaStream_t stream)
{
    int* sums = nullptr;
    if (cudaMalloc(&sums, kBlocks * sizeof(int)) != cudaSuccess)
        return false;
    std::vector<int> host(kBlocks);
    bool right = testkernels::sharedSums(sums, kBlocks, kBlockSize, stream) == cudaSuccess &&
                 cudaStreamSynchronize(stream) == cudaSuccess &&
                 cudaMemcpy(host.data(), sums, kBlocks * sizeof(int), cudaMemcpyDeviceToHost) == cudaSuccess;
    for (int b = 0; b < kBlocks && right; ++b)
        right = host[b] == TestSupport::expectedSum(b, kBlockSize);
    return cudaFree(sums) == cudaSuccess && right;
}

// What a process that may use the stand-in does with it: barrier blocks on a stream of its own and
// on the legacy stream, each checked, and a device-wide wait.
bool useTheStandIn()
{
    cudaStream_t stream = nullptr;
    if (cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking) != cudaSuccess)
        return false;
    const bool used = sumsOnAStream(stream) && sumsOnAStream(nullptr);
    return cudaStreamDestroy(stream) == cudaSuccess && cudaDeviceSynchronize() == cudaSuccess && used;
}

// What the parent made before the fork.
struct Inherited {
    cudaStream_t stream = nullptr;
    int* sums = nullptr;
    cudaEvent_t event = nullptr;
};

struct ChildCall {
    const char* name;
    std::function<cudaError_t()> call;
};

// The calls a child makes, each of which must fail with cudaErrorInitializationError.
std::vector<ChildCall> childCalls(const Inherited& in)
{
    return {
        {"cudaGetDeviceCount",
         [] {
             int count = 0;
             return cudaGetDeviceCount(&count);
         }},
        {"cudaSetDevice", [] { return cudaSetDevice(0); }},
        {"cudaGetDeviceProperties",
         [] {
             cudaDeviceProp p{};
             return cudaGetDeviceProperties(&p, 0);
         }},
        {"cudaStreamCreate",
         [] {
             cudaStream_t s = nullptr;
             return cudaStreamCreate(&s);
         }},
        {"a launch on the legacy stream",
         [in] { return testkernels::sharedSums(in.sums, kBlocks, kBlockSize, nullptr); }},
        {"a launch on the inherited stream",
         [in] { return testkernels::sharedSums(in.sums, kBlocks, kBlockSize, in.stream); }},
        {"cudaStreamQuery of the inherited stream", [in] { return cudaStreamQuery(in.stream); }},
        {"cudaStreamSynchronize of the inherited stream", [in] { return cudaStreamSynchronize(in.stream); }},
        {"cudaEventRecord on the inherited stream", [in] { return cudaEventRecord(in.event, in.stream); }},
        {"cudaEventSynchronize", [in] { return cudaEventSynchronize(in.event); }},
        {"cudaMemsetAsync on the inherited stream",
         [in] { return cudaMemsetAsync(in.sums, 0, kBlocks * sizeof(int), in.stream); }},
        {"cudaMemcpy of inherited memory",
         [in] {
             int host[kBlocks];
             return cudaMemcpy(host, in.sums, sizeof host, cudaMemcpyDeviceToHost);
         }},
        {"cudaMalloc",
         [] {
             void* p = nullptr;
             return cudaMalloc(&p, 256);
         }},
        {"cudaFree of inherited memory", [in] { return cudaFree(in.sums); }},
        {"cudaStreamDestroy of the inherited stream", [in] { return cudaStreamDestroy(in.stream); }},
        {"cudaDeviceSynchronize", [] { return cudaDeviceSynchronize(); }},
    };
}

constexpr int kLastErrorWrong = 100;

// The child of a process that used the stand-in: exits with 1 + the index of the first call that
// did not fail as it must, kLastErrorWrong when the last error is not that failure, else 0, through
// exit(), so that the program's and the stand-in's exit paths run.
[[noreturn]] void makeTheCallsAndExit(const Inherited& in)
{
    const std::vector<ChildCall> calls = childCalls(in);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].call() != cudaErrorInitializationError)
            std::exit(static_cast<int>(1 + i));
    }
    if (cudaGetLastError() != cudaErrorInitializationError || cudaGetLastError() != cudaSuccess ||
        std::strcmp(cudaGetErrorString(cudaErrorInitializationError), "initialization error") != 0)
        std::exit(kLastErrorWrong);
    std::exit(0);
}

std::string whatFailed(std::optional<int> status)
{
    if (status && WIFEXITED(*status)) {
        const int code = WEXITSTATUS(*status);
        const std::vector<ChildCall> calls = childCalls({});
        if (code >= 1 && code <= static_cast<int>(calls.size()))
            return std::string(calls[code - 1].name) + " did not fail with cudaErrorInitializationError";
        if (code == kLastErrorWrong)
            return "the last error was not cudaErrorInitializationError";
    }
    return describe(status);
}

// A burst of barrier blocks on streams made for it and on `stream`, waited for: the stack pool
// lends its stacks and gets them back, and trims them a moment later. Checks the sums.
void barrierBurst(cudaStream_t stream)
{
    std::vector<cudaStream_t> streams(3);
    for (cudaStream_t& s : streams)
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&s, cudaStreamNonBlocking));
    streams.push_back(stream);
    DeviceBuffer<int> sums(streams.size() * kBlocks);
    for (std::size_t s = 0; s < streams.size(); ++s)
        ASSERT_CUDA_OK(testkernels::sharedSums(sums.get() + s * kBlocks, kBlocks, kBlockSize, streams[s]));
    for (std::size_t s = 0; s + 1 < streams.size(); ++s)
        ASSERT_CUDA_OK(cudaStreamDestroy(streams[s]));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::vector<int> got = sums.download();
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(TestSupport::expectedSum(static_cast<int>(i % kBlocks), kBlockSize), got[i]) << "at " << i;
}

// Forks at moments around the stack trimmer's (a moment after the last barrier block), with the
// inherited stream idle or running work, while a host thread of the parent launches on a stream of
// its own. The parent goes on unaffected.
TEST(ForkedChild, OfAProcessThatUsedTheStandInFailsEveryCallAndEnds)
{
    Inherited in;
    ASSERT_CUDA_OK(cudaStreamCreate(&in.stream));
    ASSERT_CUDA_OK(cudaEventCreate(&in.event));
    DeviceBuffer<int> sums(kBlocks);
    in.sums = sums.get();
    std::atomic<bool> done{false};
    std::thread launching([&] {
        cudaStream_t own = nullptr;
        EXPECT_CUDA_OK(cudaStreamCreateWithFlags(&own, cudaStreamNonBlocking));
        while (!done.load()) {
            EXPECT_CUDA_OK(testkernels::emptyBlocks(4, 64, own));
            EXPECT_CUDA_OK(cudaStreamSynchronize(own));
        }
        EXPECT_CUDA_OK(cudaStreamDestroy(own));
    });
    std::vector<int> delays{0, 50, 150};
    for (int ms = 95; ms <= 105; ++ms)
        delays.push_back(ms);
    for (const bool workQueued : {false, true}) {
        for (const int ms : delays) {
            SCOPED_TRACE(std::to_string(ms) + " ms after the burst" + (workQueued ? ", work queued" : ""));
            ASSERT_NO_FATAL_FAILURE(barrierBurst(in.stream));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            if (workQueued) {
                ASSERT_CUDA_OK(testkernels::sharedSums(in.sums, kBlocks, kBlockSize, in.stream));
            }
            std::fflush(nullptr); // the child's exit writes what is buffered
            const pid_t child = ::fork();
            ASSERT_NE(-1, child);
            if (child == 0) {
                makeTheCallsAndExit(in);
            }
            const std::optional<int> status = waitBounded(child);
            EXPECT_TRUE(exitedWith(status, 0)) << whatFailed(status);
            ASSERT_CUDA_OK(cudaStreamSynchronize(in.stream));
        }
    }
    done = true;
    launching.join();
    const std::vector<int> got = sums.download();
    for (int b = 0; b < kBlocks; ++b)
        EXPECT_EQ(TestSupport::expectedSum(b, kBlockSize), got[b]) << "block " << b;
    EXPECT_TRUE(useTheStandIn());
    EXPECT_CUDA_OK(cudaEventDestroy(in.event));
    EXPECT_CUDA_OK(cudaStreamDestroy(in.stream));
}

// In a process that has only read the device table (which makes no context), while another of its
// threads keeps reading it: children use the stand-in, and so does the parent after them. Exits
// with 0 when all did, else with the number of the child that did not (the parent's is
// kChildren + 1).
constexpr int kChildren = 8;

[[noreturn]] void forkFromAnUnusedProcess()
{
    std::atomic<bool> done{false};
    std::thread asking([&] {
        while (!done.load()) {
            int count = 0;
            cudaDeviceProp p{};
            cudaGetDeviceCount(&count);
            cudaGetDeviceProperties(&p, 0);
        }
    });
    int failed = 0;
    for (int i = 1; i <= kChildren && failed == 0; ++i) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            std::exit(useTheStandIn() ? 0 : 1);
        }
        if (child == -1 || !exitedWith(waitBounded(child), 0))
            failed = i;
    }
    done = true;
    asking.join();
    if (failed == 0 && !useTheStandIn())
        failed = kChildren + 1;
    std::exit(failed);
}

TEST(ForkedChild, OfAProcessThatNeverUsedTheStandInUsesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Started afresh: the process has not used the stand-in.
    EXPECT_EXIT(forkFromAnUnusedProcess(), ::testing::ExitedWithCode(0), "");
}

// A child's last error is that of its own calls: an error its parent's thread recorded before the
// fork is not the child's, whether the parent had used the stand-in or not.
[[noreturn]] void forkAfterAnError(bool used)
{
    if (used && !useTheStandIn())
        std::exit(2);
    if (cudaSetDevice(-1) != cudaErrorInvalidDevice || cudaPeekAtLastError() != cudaErrorInvalidDevice)
        std::exit(3);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        std::exit(cudaPeekAtLastError() == cudaSuccess && cudaGetLastError() == cudaSuccess ? 0 : 1);
    const std::optional<int> status = waitBounded(child);
    std::exit(exitedWith(status, 0) ? 0 : status && WIFEXITED(*status) ? 10 + WEXITSTATUS(*status) : 4);
}

TEST(ForkedChild, StartsWithoutTheLastErrorOfItsParentsThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool used : {false, true}) {
        SCOPED_TRACE(used ? "the parent used the stand-in" : "the parent never used it");
        EXPECT_EXIT(forkAfterAnError(used), ::testing::ExitedWithCode(0), "");
    }
}

// A child that execs runs this test again in the new program, which uses the stand-in.
constexpr const char* kExecedVariable = "CUDACPU_FORK_TEST_EXECED";

TEST(ForkedChild, ThatExecsUsesTheStandIn)
{
    if (std::getenv(kExecedVariable) != nullptr) {
        EXPECT_TRUE(useTheStandIn());
        return;
    }
    Inherited in;
    ASSERT_CUDA_OK(cudaStreamCreate(&in.stream));
    DeviceBuffer<int> sums(kBlocks);
    ASSERT_NO_FATAL_FAILURE(barrierBurst(in.stream));
    ASSERT_CUDA_OK(testkernels::sharedSums(sums.get(), kBlocks, kBlockSize, in.stream));
    // Everything the child needs is made before the fork: between fork and exec it calls only
    // what a child of a process with several threads may.
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
    char program[] = "/proc/self/exe";
    char* const argv[] = {program, filter.data(), nullptr};
    std::string execed = std::string(kExecedVariable) + "=1";
    std::vector<char*> environment{execed.data()};
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.push_back(*variable);
    environment.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execve(program, argv, environment.data());
        ::_exit(127);
    }
    const std::optional<int> status = waitBounded(child);
    EXPECT_TRUE(exitedWith(status, 0)) << describe(status);
    EXPECT_CUDA_OK(cudaStreamSynchronize(in.stream));
    EXPECT_CUDA_OK(cudaStreamDestroy(in.stream));
}

} // namespace
