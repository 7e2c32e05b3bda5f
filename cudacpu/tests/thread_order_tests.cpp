// The order a block's threads run in: forward (index order), reverse, or a shuffle per block drawn
// from a seed, set by CUDACPU_THREAD_ORDER or the test hook. A kernel with a race gives different
// results in different orders; a correct one gives the same in all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

using cudacpu::testing::BlockMode;
using cudacpu::testing::ThreadOrder;
using testkernels::Race;

class ThreadOrderTest : public GpuTest {};

// The seed is used only by Shuffle; Forward and Reverse pass 0. The name labels SCOPED_TRACE
// output.
struct Order {
    ThreadOrder order;
    std::uint64_t seed;
    const char* name;
};
constexpr Order kForward{ThreadOrder::Forward, 0, "forward"};
constexpr Order kReverse{ThreadOrder::Reverse, 0, "reverse"};
constexpr Order kShuffle1{ThreadOrder::Shuffle, 1, "shuffle:1"};
constexpr Order kShuffle2{ThreadOrder::Shuffle, 2, "shuffle:2"};

// Race runs use 4 blocks of 64 threads, 256 ints in all.
constexpr int kBlocks = 4;
constexpr int kBlockSize = 64;

// Returns count ints counting up from 100. They are distinct and never -1, so a value copied from
// input cannot be mistaken for the shared-memory fill.
std::vector<int> values(int count)
{
    std::vector<int> v(static_cast<std::size_t>(count));
    std::iota(v.begin(), v.end(), 100);
    return v;
}

// The thread order set here stays in force for every later launch until it is set again or reset.
std::vector<int> runRace(Race race, const Order& order)
{
    cudacpu::testing::setThreadOrder(order.order, order.seed);
    DeviceBuffer<int> in(values(kBlocks * kBlockSize)), out(static_cast<std::size_t>(kBlocks * kBlockSize));
    EXPECT_CUDA_OK(testkernels::racyBlocks(race, in.get(), out.get(), kBlocks, kBlockSize, nullptr));
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    return out.download();
}

// The order each thread of `blocks` blocks of `blockSize` threads started in (0 first).
std::vector<int> startOrder(const Order& order, int blocks, int blockSize)
{
    // Every started slot begins at -1, so a thread that recorded nothing shows up in the
    // comparison.
    cudacpu::testing::setThreadOrder(order.order, order.seed);
    DeviceBuffer<int> counts(std::vector<int>(blocks, -1)), tickets(std::vector<int>(blocks, 0));
    DeviceBuffer<int> started(std::vector<int>(blocks * blockSize, -1));
    EXPECT_CUDA_OK(testkernels::lateBarrier(counts.get(), tickets.get(), started.get(), blocks, blockSize, 0, nullptr));
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    return started.download();
}

TEST_F(ThreadOrderTest, ThreadsStartInTheOrderSetAndAShuffleRepeatsWithItsSeed)
{
    // Forward: thread t of each block starts t-th. Reverse: thread t starts (39 - t)-th. For
    // example, thread 0 of a 40-thread block starts last, at rank 39.
    const int blocks = 3, blockSize = 40;
    std::vector<int> forward(blocks * blockSize), reverse(blocks * blockSize);
    for (int i = 0; i < blocks * blockSize; ++i) {
        forward[i] = i % blockSize;
        reverse[i] = blockSize - 1 - i % blockSize;
    }
    EXPECT_EQ(forward, startOrder(kForward, blocks, blockSize));
    EXPECT_EQ(reverse, startOrder(kReverse, blocks, blockSize));
    const std::vector<int> shuffled = startOrder(kShuffle1, blocks, blockSize);
    EXPECT_EQ(shuffled, startOrder(kShuffle1, blocks, blockSize));
    EXPECT_NE(shuffled, startOrder(kShuffle2, blocks, blockSize));
    const auto block = [&](int b) {
        return std::vector<int>(shuffled.begin() + b * blockSize, shuffled.begin() + (b + 1) * blockSize);
    };
    // A shuffled block must be a permutation of 0..39 (its sorted form equals the forward order)
    // and not the identity.
    for (int b = 0; b < blocks; ++b) {
        std::vector<int> sorted = block(b);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::vector<int>(forward.begin(), forward.begin() + blockSize), sorted) << "block " << b;
        EXPECT_NE(sorted, block(b)) << "block " << b;
    }
    // Blocks 0 and 1 differ, so each block draws its own shuffle from the seed.
    EXPECT_NE(block(0), block(1));
    // reset() brings back the order the process started with.
    cudacpu::testing::reset();
    // The check runs only when the process started in index order: variable unset or "forward".
    const char* start = std::getenv("CUDACPU_THREAD_ORDER");
    if (start == nullptr || std::string(start) == "forward") {
        DeviceBuffer<int> counts(std::vector<int>(blocks, -1)), tickets(std::vector<int>(blocks, 0));
        DeviceBuffer<int> started(std::vector<int>(blocks * blockSize, -1));
        ASSERT_CUDA_OK(
            testkernels::lateBarrier(counts.get(), tickets.get(), started.get(), blocks, blockSize, 0, nullptr));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        EXPECT_EQ(forward, started.download());
    }
}

TEST_F(ThreadOrderTest, ARaceGivesDifferentResultsInDifferentOrders)
{
    for (Race race : {Race::ReadNeighbour, Race::OverwriteReadSlot, Race::ReadAfterShuffle}) {
        for (BlockMode mode : {BlockMode::Automatic, BlockMode::Fibers}) {
            // The trace code is race * 10 + mode. For example, race 2 in mode 1 prints 21.
            SCOPED_TRACE(static_cast<int>(race) * 10 + static_cast<int>(mode));
            cudacpu::testing::setBlockMode(mode);
            const std::vector<int> forward = runRace(race, kForward);
            const std::vector<int> reverse = runRace(race, kReverse);
            const std::vector<int> shuffled = runRace(race, kShuffle1);
            EXPECT_NE(forward, reverse);
            EXPECT_NE(forward, shuffled);
            EXPECT_NE(reverse, shuffled);
            // Each order gives the same result every run.
            EXPECT_EQ(forward, runRace(race, kForward));
            EXPECT_EQ(reverse, runRace(race, kReverse));
            EXPECT_EQ(shuffled, runRace(race, kShuffle1));
        }
    }
}

TEST_F(ThreadOrderTest, ASlotNoThreadWroteYetReadsAsTheSharedMemoryFill)
{
    // Dynamic shared memory starts each block filled with 0xFF bytes: -1 as an int.
    const std::vector<int> in = values(kBlocks * kBlockSize);
    // ReadNeighbour reads slot (t + 1) mod 64. In forward order that slot is still unwritten, -1,
    // except for the last thread, which reads the already written slot 0. In reverse order it
    // holds in[i + 1]: thread 5 of block 0 gets 106, and thread 63 gets -1.
    std::vector<int> forward(in.size()), reverse(in.size());
    for (int b = 0; b < kBlocks; ++b) {
        for (int t = 0; t < kBlockSize; ++t) {
            const int i = b * kBlockSize + t;
            const bool last = t == kBlockSize - 1;
            forward[i] = last ? in[b * kBlockSize] : -1;
            reverse[i] = last ? -1 : in[i + 1];
        }
    }
    EXPECT_EQ(forward, runRace(Race::ReadNeighbour, kForward));
    EXPECT_EQ(reverse, runRace(Race::ReadNeighbour, kReverse));
}

TEST_F(ThreadOrderTest, ACorrectBlockReductionGivesTheSameResultInEveryOrder)
{
    // in[i] = i * 7919 % 1000 gives each value in 0..999. Each block yields three totals: the sum,
    // the count of odd values, and the count above 700.
    const int blocks = 5, blockSize = 256, threshold = 700;
    std::vector<int> in(blocks * blockSize);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<int>((i * 7919) % 1000);
    std::vector<int> expected;
    for (int b = 0; b < blocks; ++b) {
        const auto first = in.begin() + b * blockSize, last = first + blockSize;
        expected.push_back(std::accumulate(first, last, 0));
        expected.push_back(static_cast<int>(std::count_if(first, last, [](int v) { return v % 2 != 0; })));
        expected.push_back(static_cast<int>(std::count_if(first, last, [&](int v) { return v > threshold; })));
    }
    // The same input under all four orders must give identical totals.
    for (const Order& order : {kForward, kReverse, kShuffle1, kShuffle2}) {
        SCOPED_TRACE(order.name);
        cudacpu::testing::setThreadOrder(order.order, order.seed);
        DeviceBuffer<int> input(in), totals(expected.size());
        ASSERT_CUDA_OK(testkernels::blockTotals(input.get(), totals.get(), blocks, blockSize, threshold, nullptr));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        EXPECT_EQ(expected, totals.download());
    }
}

// Runs in a child process started afresh, whose runtime reads CUDACPU_THREAD_ORDER at its first
// launch: exits with the thread of an 8-thread block that started first.
[[noreturn]] void exitWithFirstThread()
{
    // Exit code 100 marks a runtime failure, distinct from the thread indices 0 to 7. The blocking
    // cudaMemcpy also waits for the launch to finish. find returns the thread whose start rank is
    // 0.
    int* counts = nullptr;
    int* tickets = nullptr;
    int* started = nullptr;
    if (cudaMalloc(&counts, sizeof(int)) != cudaSuccess || cudaMalloc(&tickets, sizeof(int)) != cudaSuccess ||
        cudaMalloc(&started, 8 * sizeof(int)) != cudaSuccess || cudaMemset(tickets, 0, sizeof(int)) != cudaSuccess ||
        testkernels::lateBarrier(counts, tickets, started, 1, 8, 0, nullptr) != cudaSuccess) {
        std::exit(100);
    }
    int host[8];
    if (cudaMemcpy(host, started, sizeof host, cudaMemcpyDeviceToHost) != cudaSuccess)
        std::exit(100);
    std::exit(static_cast<int>(std::find(host, host + 8, 0) - host));
}

TEST(StartupThreadOrder, OrderComesFromTheEnvironmentAndBadValuesAreRefusedWithAWarning)
{
    // The threadsafe style re-executes the test binary for each death test. Each child therefore
    // reads CUDACPU_THREAD_ORDER afresh at its first launch.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cudacpu::testing::reset();
    // The first thread under seed 42 is taken from the test hook in this process. The child given
    // "shuffle:42" through the environment must start the same thread.
    const std::vector<int> shuffled = startOrder(Order{ThreadOrder::Shuffle, 42, "shuffle:42"}, 1, 8);
    const int firstShuffled = static_cast<int>(std::find(shuffled.begin(), shuffled.end(), 0) - shuffled.begin());
    cudacpu::testing::reset();
    struct Row {
        const char* value; // nullptr: unset
        int firstThread;
        bool refused;
    };
    // Accepted values give their own first thread, and reverse starts thread 7 of 8. Every refused
    // spelling falls back to index order, so thread 0 starts first.
    for (const Row& row :
         {Row{nullptr, 0, false}, Row{"", 0, false}, Row{"forward", 0, false}, Row{"reverse", 7, false},
          Row{"shuffle:42", firstShuffled, false}, Row{"Reverse", 0, true}, Row{"shuffle:", 0, true},
          Row{"shuffle:-1", 0, true}, Row{"shuffle:4x", 0, true}, Row{"shuffle:99999999999999999999", 0, true},
          Row{"shuffle: 42", 0, true}, Row{"shuffle:42 ", 0, true}}) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        if (row.value)
            setenv("CUDACPU_THREAD_ORDER", row.value, 1);
        else
            unsetenv("CUDACPU_THREAD_ORDER");
        // The regex is matched against the child's stderr. A refused value must end with exactly
        // this warning line, and an accepted one must print nothing.
        const std::string warning = row.refused ? "CUDACPU_THREAD_ORDER=\"" + std::string(row.value) +
                                                      "\" is not forward, reverse or shuffle:SEED; threads run in "
                                                      "index order\n$"
                                                : "^$";
        EXPECT_EXIT(exitWithFirstThread(), ::testing::ExitedWithCode(row.firstThread), warning);
    }
    // Unsetting afterwards keeps the last row's value from reaching later tests.
    unsetenv("CUDACPU_THREAD_ORDER");
}

} // namespace
