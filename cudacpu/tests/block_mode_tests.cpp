// Blocks start as a plain loop over their threads and turn into fibers at their first barrier or
// warp operation: which blocks did, and that they compute what blocks on fibers throughout compute.
#include <numeric>
#include <vector>

#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

using cudacpu::testing::BlockMode;

class BlockModeTest : public GpuTest {};

struct Reversed {
    std::vector<int> out;
    cudacpu::testing::BlockCounts counts;
};

Reversed reverseFlagged(BlockMode mode, const std::vector<int>& flags,
                        testkernels::Launch launch = testkernels::Launch::CompiledIn)
{
    cudacpu::testing::reset();
    cudacpu::testing::setBlockMode(mode);
    const int blocks = static_cast<int>(flags.size());
    std::vector<int> input(static_cast<std::size_t>(blocks) * testkernels::kFlaggedBlock);
    std::iota(input.begin(), input.end(), 0);
    DeviceBuffer<int> in(input), flagBuffer(flags), out(input.size());
    EXPECT_CUDA_OK(testkernels::reverseFlaggedBlocks(in.get(), flagBuffer.get(), out.get(), blocks, nullptr, launch));
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    return {out.download(), cudacpu::testing::blockCounts()};
}

TEST_F(BlockModeTest, OnlyBlocksThatReachABarrierFallBackToFibers)
{
    // The barrier sits behind a branch on data: blocks 1, 2 and 5 reach it.
    const std::vector<int> flags{0, 1, 1, 0, 0, 1, 0};
    const Reversed automatic = reverseFlagged(BlockMode::Automatic, flags);
    EXPECT_EQ(4u, automatic.counts.loops);
    EXPECT_EQ(3u, automatic.counts.fibers);
    // A kernel known only by its address runs its plain loops through a call per thread.
    const Reversed byAddress = reverseFlagged(BlockMode::Automatic, flags, testkernels::Launch::ByAddress);
    EXPECT_EQ(4u, byAddress.counts.loops);
    EXPECT_EQ(3u, byAddress.counts.fibers);
    EXPECT_EQ(automatic.out, byAddress.out);

    const Reversed fibers = reverseFlagged(BlockMode::Fibers, flags);
    EXPECT_EQ(0u, fibers.counts.loops);
    EXPECT_EQ(7u, fibers.counts.fibers);
    EXPECT_EQ(fibers.out, automatic.out);

    constexpr int kBlock = testkernels::kFlaggedBlock;
    for (int b = 0; b < static_cast<int>(flags.size()); ++b) {
        for (int t = 0; t < kBlock; ++t) {
            const int expected = b * kBlock + (flags[b] ? kBlock - 1 - t : t);
            ASSERT_EQ(expected, automatic.out[b * kBlock + t]) << "block " << b << " thread " << t;
        }
    }
}

TEST_F(BlockModeTest, KernelsWithoutBarriersRunAsPlainLoops)
{
    const int width = 300, height = 70; // ragged blocks at the right and bottom edges
    std::vector<float> input(static_cast<std::size_t>(width) * height);
    std::iota(input.begin(), input.end(), 0.0f);
    DeviceBuffer<float> in(input), out(input.size());
    ASSERT_CUDA_OK(testkernels::scalePixels(in.get(), out.get(), width, height, 2.0f, 1.0f, nullptr));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const auto counts = cudacpu::testing::blockCounts();
    EXPECT_EQ(5u * 18u, counts.loops);
    EXPECT_EQ(0u, counts.fibers);
    const auto got = out.download();
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(input[i] * 2.0f + 1.0f, got[i]) << i;
}

TEST_F(BlockModeTest, WarpOperationsFallBackToFibers)
{
    const int n = 256;
    std::vector<int> input(n, 1);
    DeviceBuffer<int> in(input), scan(n), first(n);
    DeviceBuffer<unsigned> odd(n);
    ASSERT_CUDA_OK(testkernels::warpScan(in.get(), scan.get(), first.get(), odd.get(), n, nullptr));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    EXPECT_EQ(0u, cudacpu::testing::blockCounts().loops);
    EXPECT_EQ(2u, cudacpu::testing::blockCounts().fibers);
    const auto got = scan.download();
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(i % 32 + 1, got[i]) << i;
}

// The threads that returned before the first one reached the barrier count as returned, and the
// threads after it run in the order they would on fibers throughout.
// The threads before the first to wait are those before it in index order.
TEST_F(BlockModeTest, ThreadsThatReturnedBeforeTheFallbackCountAsReturned)
{
    const int blocks = 3, blockSize = 96;
    for (int firstWaiting : {0, 1, 40, 64, 95}) {
        std::vector<std::vector<int>> orders;
        for (BlockMode mode : {BlockMode::Automatic, BlockMode::Fibers}) {
            cudacpu::testing::reset();
            cudacpu::testing::setThreadOrder(cudacpu::testing::ThreadOrder::Forward);
            cudacpu::testing::setBlockMode(mode);
            DeviceBuffer<int> counts(std::vector<int>(blocks, -1)), tickets(std::vector<int>(blocks, 0));
            DeviceBuffer<int> order(std::vector<int>(blocks * blockSize, -1));
            ASSERT_CUDA_OK(testkernels::lateBarrier(counts.get(), tickets.get(), order.get(), blocks, blockSize,
                                                    firstWaiting, nullptr));
            ASSERT_CUDA_OK(cudaDeviceSynchronize());
            EXPECT_EQ(std::vector<int>(blocks, blockSize - firstWaiting), counts.download())
                << "first waiting thread " << firstWaiting;
            EXPECT_EQ(static_cast<unsigned>(blocks), cudacpu::testing::blockCounts().fibers);
            orders.push_back(order.download());
        }
        EXPECT_EQ(orders[1], orders[0]) << "first waiting thread " << firstWaiting;
        for (int t = firstWaiting; t < blockSize; ++t)
            ASSERT_EQ(t - firstWaiting, orders[0][t]) << "first waiting thread " << firstWaiting;
    }
}

} // namespace
