// A launch returns at once, as on a device: it never waits for the blocks of another launch that
// run, nor for other host threads' launches. A kernel spins on a flag in mapped host memory that
// the test sets only once the launches under test have returned and their streams have run; a
// watchdog sets it after a long while whatever happens, so that a launch that waits shows as a
// failure, not as a test that never ends. Each case runs in a child process started afresh (a death
// test that exits normally), where no thread holds what a block takes yet, so that every launch
// under test needs more than the threads running the spinning blocks hold.
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

#include "gpu_test_support.h"
#include "host_flag.h"
#include "test_kernels.h"

namespace {

using TestSupport::HostFlag;

cudaStream_t nonBlockingStream()
{
    cudaStream_t stream = nullptr;
    EXPECT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
    return stream;
}

// Blocks of ints reversed through shared memory, with device memory made beforehand: freeing it
// waits for the device, spinning kernel included.
class Reversal {
public:
    explicit Reversal(int blockSize)
        : m_blockSize(blockSize)
        , m_in(kBlocks * blockSize)
        , m_out(kBlocks * blockSize)
    {
    }

    // Runs on `stream` and checks the result.
    void runAndCheck(cudaStream_t stream)
    {
        const int n = kBlocks * m_blockSize;
        std::vector<int> values(n);
        std::iota(values.begin(), values.end(), 0);
        std::vector<int> reversed(n, -1);
        EXPECT_CUDA_OK(cudaMemcpyAsync(m_in.get(), values.data(), m_in.bytes(), cudaMemcpyHostToDevice, stream));
        EXPECT_CUDA_OK(testkernels::reverseBlocks(m_in.get(), m_out.get(), n, m_blockSize, stream));
        EXPECT_CUDA_OK(cudaMemcpyAsync(reversed.data(), m_out.get(), m_out.bytes(), cudaMemcpyDeviceToHost, stream));
        EXPECT_CUDA_OK(cudaStreamSynchronize(stream));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(reversed[i], i / m_blockSize * m_blockSize + m_blockSize - 1 - i % m_blockSize)
                << "at " << i << " in blocks of " << m_blockSize;
        }
    }

private:
    static constexpr int kBlocks = 4;
    int m_blockSize;
    DeviceBuffer<int> m_in;
    DeviceBuffer<int> m_out;
};

// Spinning blocks that leave room for one more: all but one of the blocks resident at once (none on
// a device with room for one block, where the launch fails).
int spinningBlocks()
{
    cudaDeviceProp p{};
    EXPECT_CUDA_OK(cudaGetDeviceProperties(&p, 0));
    return p.multiProcessorCount * p.maxBlocksPerMultiProcessor - 1;
}

[[noreturn]] void endChild()
{
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// From the thread that launched the spinning kernel: a block of 1024 threads on another stream.
[[noreturn]] void launchBesideSpinningBlocks()
{
    const cudaStream_t spinning = nonBlockingStream();
    const cudaStream_t other = nonBlockingStream();
    Reversal after(256);
    {
        HostFlag flag;
        EXPECT_CUDA_OK(testkernels::waitForFlag(flag.device(), spinningBlocks(), 32, spinning));
        EXPECT_CUDA_OK(testkernels::emptyBlocks(1, 1024, other));
        EXPECT_CUDA_OK(cudaStreamSynchronize(other));
        EXPECT_EQ(cudaErrorNotReady, cudaStreamQuery(spinning));
        EXPECT_FALSE(flag.expired()) << "the launch waited for the spinning kernel";
        flag.release();
        EXPECT_CUDA_OK(cudaStreamSynchronize(spinning));
    }
    // The threads that ran the spinning blocks take up what the later launch reserved.
    after.runAndCheck(spinning);
    cudaStreamDestroy(spinning);
    cudaStreamDestroy(other);
    endChild();
}

// From two other host threads at once, with shapes that need more than any thread holds. (Blocks
// whose threads wait at barriers take a fiber per thread, which ThreadSanitizer makes costly: the
// blocks stay small.)
[[noreturn]] void launchesFromTwoThreadsBesideSpinningBlocks()
{
    const cudaStream_t spinning = nonBlockingStream();
    const cudaStream_t streams[2] = {nonBlockingStream(), nonBlockingStream()};
    Reversal reversals[3] = {Reversal(128), Reversal(256), Reversal(64)};
    {
        HostFlag flag;
        EXPECT_CUDA_OK(testkernels::waitForFlag(flag.device(), spinningBlocks(), 32, spinning));
        std::thread hosts[2] = {std::thread([&] { reversals[0].runAndCheck(streams[0]); }),
                                std::thread([&] { reversals[1].runAndCheck(streams[1]); })};
        for (std::thread& t : hosts)
            t.join();
        EXPECT_EQ(cudaErrorNotReady, cudaStreamQuery(spinning));
        EXPECT_FALSE(flag.expired()) << "a launch waited for the spinning kernel";
        flag.release();
        EXPECT_CUDA_OK(cudaStreamSynchronize(spinning));
    }
    reversals[2].runAndCheck(spinning);
    for (cudaStream_t s : {spinning, streams[0], streams[1]})
        cudaStreamDestroy(s);
    endChild();
}

TEST(LaunchesDoNotWait, ForBlocksOfAnotherLaunchThatRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(launchBesideSpinningBlocks(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(launchesFromTwoThreadsBesideSpinningBlocks(), ::testing::ExitedWithCode(0), "");
}

} // namespace
