// Plain CUDA through the stand-in: static __shared__ variables compile and behave as on a GPU, one
// per block, shared by its threads.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "gpu_test_support.h"
#include "plain_cuda.h"

namespace {

// Checks three plain CUDA launches against results worked out on the host: block sums reduced two
// ways, a transpose and a 16-bin histogram. Each test uploads host data, calls the launcher,
// synchronises the device before downloading, then compares.
class PlainCudaTest : public GpuTest {};

TEST_F(PlainCudaTest, BlockSumsThroughSharedArraysAFileScopeScalarAndADeviceFunction)
{
    // Four blocks, the last one partial; values small enough that every sum is exact in floats.
    constexpr unsigned n = 3 * 256 + 100;
    std::vector<float> host(n);
    for (unsigned i = 0; i < n; ++i)
        host[i] = static_cast<float>(i % 7);
    DeviceBuffer<float> in(host);
    DeviceBuffer<float> treeSums(4);
    DeviceBuffer<float> warpSums(4);
    unsigned blocks = 0;
    ASSERT_CUDA_OK(plainBlockSums(in.get(), treeSums.get(), warpSums.get(), n, &blocks));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    // n = 868 = 3 * 256 + 100, so four blocks of 256 cover it and the last holds 100 values.
    ASSERT_EQ(blocks, 4u);
    const std::vector<float> tree = treeSums.download();
    const std::vector<float> warps = warpSums.download();
    for (unsigned b = 0; b < blocks; ++b) {
        const auto first = host.begin() + b * 256;
        // The last block ends at host.end(). Equality is exact because each sum is at most 256 * 6
        // = 1536.
        const float expected = std::accumulate(first, b + 1 < blocks ? first + 256 : host.end(), 0.0f);
        EXPECT_EQ(tree[b], expected) << b;
        EXPECT_EQ(warps[b], expected) << b;
    }
}

TEST_F(PlainCudaTest, TiledTransposeThroughASharedTile)
{
    constexpr unsigned width = 40, height = 24;
    std::vector<float> host(width * height);
    std::iota(host.begin(), host.end(), 0.0f);
    DeviceBuffer<float> in(host);
    DeviceBuffer<float> out(width * height);
    ASSERT_CUDA_OK(plainTranspose(in.get(), out.get(), width, height));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::vector<float> got = out.download();
    // Element (x, y) of in, at y * width + x, lands at x * height + y of the height x width
    // output.
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            ASSERT_EQ(got[x * height + y], host[y * width + x]) << x << ", " << y;
    }
}

TEST_F(PlainCudaTest, HistogramThroughSharedAtomics)
{
    constexpr unsigned n = 1000;
    std::vector<unsigned> host(n);
    std::vector<unsigned> expected(16, 0);
    for (unsigned i = 0; i < n; ++i) {
        // 7919 is odd, so i * 7919 % 16 cycles through all 16 residues. With n = 1000, eight bins
        // get 63 and eight get 62.
        host[i] = i * 7919u;
        ++expected[host[i] % 16];
    }
    DeviceBuffer<unsigned> in(host);
    DeviceBuffer<unsigned> bins(std::vector<unsigned>(16, 0));
    DeviceBuffer<unsigned> counted(std::vector<unsigned>(1, 0));
    ASSERT_CUDA_OK(plainHistogram(in.get(), n, bins.get(), counted.get()));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    EXPECT_EQ(bins.download(), expected);
    // counted starts at 0, so one launch leaves exactly n.
    EXPECT_EQ(counted.download()[0], n);
}

} // namespace
