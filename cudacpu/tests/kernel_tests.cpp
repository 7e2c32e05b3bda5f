// Kernels with shared memory, barriers, warp operations and atomics against CPU references.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>

#include "gpu_test_support.h"
#include "host_rounding_mode.h"
#include "test_kernels.h"

namespace {

// Under the stand-in every kernel test runs in both block modes: blocks that start as a plain loop
// and fall back to fibers at their first barrier or warp operation, and blocks on fibers throughout.
class KernelTest : public GpuTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
#if defined(CUDACPU_STANDIN)
        cudacpu::testing::setBlockMode(GetParam() ? cudacpu::testing::BlockMode::Fibers
                                                  : cudacpu::testing::BlockMode::Automatic);
#endif
    }
};

#if defined(CUDACPU_STANDIN)
INSTANTIATE_TEST_SUITE_P(BlockModes, KernelTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Fibers" : "Automatic"); });
#else
INSTANTIATE_TEST_SUITE_P(Device, KernelTest, ::testing::Values(false));
#endif

std::vector<float> randomFloats(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(rng);
    return v;
}

TEST_P(KernelTest, BlockReductionMatchesTreeSumOnAFrame)
{
    // A 2048 x 1080 frame with a ragged last block.
    const int n = 2048 * 1080 - 77;
    const auto input = randomFloats(n, 1);
    const int blocks = (n + testkernels::kReduceBlock - 1) / testkernels::kReduceBlock;
    DeviceBuffer<float> in(input);
    DeviceBuffer<float> sums(blocks);
    ASSERT_CUDA_OK(testkernels::blockSums(in.get(), sums.get(), n, nullptr));
    const auto got = sums.download();
    for (int b = 0; b < blocks; ++b) {
        // The same pairwise tree as the kernel, so the float results agree exactly.
        float partial[testkernels::kReduceBlock];
        for (int t = 0; t < testkernels::kReduceBlock; ++t) {
            int i = b * testkernels::kReduceBlock + t;
            partial[t] = i < n ? input[i] : 0.0f;
        }
        for (int stride = testkernels::kReduceBlock / 2; stride > 0; stride /= 2) {
            for (int t = 0; t < stride; ++t)
                partial[t] += partial[t + stride];
        }
        ASSERT_EQ(partial[0], got[b]) << "block " << b;
    }
}

TEST_P(KernelTest, TiledTransposeOfARaggedImage)
{
    const int width = 333, height = 190;
    std::vector<float> input(width * height);
    std::iota(input.begin(), input.end(), 0.0f);
    DeviceBuffer<float> in(input);
    DeviceBuffer<float> out(input.size());
    ASSERT_CUDA_OK(testkernels::transpose(in.get(), out.get(), width, height, nullptr));
    const auto got = out.download();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(input[y * width + x], got[x * height + y]) << x << "," << y;
    }
}

TEST_P(KernelTest, WarpScanBroadcastAndBallot)
{
    const int n = 1000; // the last warp is partly outside the data
    std::vector<int> input(n);
    std::mt19937 rng(7);
    for (auto& v : input)
        v = static_cast<int>(rng() % 100);
    DeviceBuffer<int> in(input);
    DeviceBuffer<int> scan(n), first(n);
    DeviceBuffer<unsigned> odd(n);
    ASSERT_CUDA_OK(testkernels::warpScan(in.get(), scan.get(), first.get(), odd.get(), n, nullptr));
    const auto gotScan = scan.download();
    const auto gotFirst = first.download();
    const auto gotOdd = odd.download();
    for (int w = 0; w * 32 < n; ++w) {
        int sum = 0;
        unsigned ballot = 0;
        for (int lane = 0; lane < 32 && w * 32 + lane < n; ++lane) {
            if (input[w * 32 + lane] & 1)
                ballot |= 1u << lane;
        }
        for (int lane = 0; lane < 32 && w * 32 + lane < n; ++lane) {
            const int i = w * 32 + lane;
            sum += input[i];
            ASSERT_EQ(sum, gotScan[i]) << i;
            ASSERT_EQ(input[w * 32], gotFirst[i]) << i;
            ASSERT_EQ(ballot, gotOdd[i]) << i;
        }
    }
}

TEST_P(KernelTest, ShufflesWithAWidthStayInTheirSegment)
{
    DeviceBuffer<int> out(32 * 5);
    ASSERT_CUDA_OK(testkernels::shuffleWidths(out.get(), nullptr));
    const auto got = out.download();
    // Lane values are 100 + lane; segments of 8 lanes. Index 13 is lane 5 of the segment; up and down
    // keep the own value when the source leaves the segment; xor reaches earlier segments only.
    struct Row {
        int lane, index, up, down, xorred;
    };
    for (const Row& r : {Row{0, 105, 100, 103, 100}, Row{3, 105, 100, 106, 103}, Row{5, 105, 102, 105, 105},
                         Row{8, 113, 108, 111, 101}, Row{9, 113, 109, 112, 100}, Row{15, 113, 112, 115, 106},
                         Row{24, 129, 124, 127, 117}, Row{31, 129, 128, 131, 122}}) {
        const int* lane = &got[r.lane * 5];
        EXPECT_EQ(r.index, lane[0]) << "lane " << r.lane;
        EXPECT_EQ(r.up, lane[1]) << "lane " << r.lane;
        EXPECT_EQ(r.down, lane[2]) << "lane " << r.lane;
        EXPECT_EQ(r.xorred, lane[3]) << "lane " << r.lane;
    }
    for (int lane = 0; lane < 16; ++lane)
        EXPECT_EQ(0xaaaa, got[lane * 5 + 4]) << "ballot over the member mask";
}

TEST_P(KernelTest, SharedMemoryAtomicsBuildAHistogram)
{
    const int n = 300007;
    std::vector<unsigned char> input(n);
    std::mt19937 rng(3);
    for (auto& v : input)
        v = static_cast<unsigned char>(rng() % 7 == 0 ? 255 : rng() % 256);
    std::vector<unsigned> expected(256, 0);
    for (unsigned char v : input)
        ++expected[v];
    DeviceBuffer<unsigned char> in(input);
    DeviceBuffer<unsigned> bins(std::vector<unsigned>(256, 0));
    ASSERT_CUDA_OK(testkernels::histogram(in.get(), n, bins.get(), nullptr));
    EXPECT_EQ(expected, bins.download());
}

TEST_P(KernelTest, DynamicSharedMemorySizedByTheLaunch)
{
    struct Case {
        const char* name;
        int blockSize;
        int n;
    };
    // 64 KiB of dynamic shared memory needs the kernel's limit raised first.
    for (const Case& c : {Case{"small blocks", 96, 1000}, Case{"full blocks", 1024, 4096}}) {
        std::vector<int> input(c.n);
        std::iota(input.begin(), input.end(), 0);
        DeviceBuffer<int> in(input);
        DeviceBuffer<int> out(c.n);
        ASSERT_CUDA_OK(testkernels::reverseBlocks(in.get(), out.get(), c.n, c.blockSize, nullptr)) << c.name;
        const auto got = out.download();
        for (int i = 0; i < c.n; ++i) {
            const int block = i / c.blockSize;
            const int mirror = block * c.blockSize + (c.blockSize - 1 - i % c.blockSize);
            ASSERT_EQ(mirror < c.n ? input[mirror] : -1, got[i]) << c.name << " at " << i;
        }
    }
}

TEST_P(KernelTest, ReturnedThreadsCountAsArrivedAtBarriers)
{
    const int blockSize = 128, n = 3 * blockSize;
    std::vector<int> input(n);
    for (int i = 0; i < n; ++i)
        input[i] = i % blockSize; // thread t votes t > threshold
    struct Case {
        const char* name;
        int live;
        int threshold;
        int count, all, any;
    };
    for (const Case& c : {Case{"all threads, half vote", blockSize, 63, 64, 0, 1},
                          Case{"first 40 threads live, all vote", 40, -1, 40, 1, 1},
                          Case{"first 40 threads live, none votes", 40, 100, 0, 0, 0}}) {
        DeviceBuffer<int> in(input);
        DeviceBuffer<int> counts(3 * 3);
        ASSERT_CUDA_OK(testkernels::barrierVotes(in.get(), counts.get(), n, blockSize, c.live, c.threshold, nullptr));
        const auto got = counts.download();
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(c.count, got[b * 3]) << c.name;
            EXPECT_EQ(c.all, got[b * 3 + 1]) << c.name;
            EXPECT_EQ(c.any, got[b * 3 + 2]) << c.name;
        }
    }
}

// Threads keep their own registers, locals and index across many barriers and warp operations,
// in blocks of one, two and three dimensions, full and partial warps, with runners reused from
// block to block.
TEST_P(KernelTest, ThreadsKeepTheirStateAcrossManyBarriers)
{
    struct Case {
        dim3 block;
        bool shuffle;
    };
    constexpr int kBlocks = 3, kRounds = 37;
    for (const Case& c : {Case{dim3(256), true}, Case{dim3(8, 4, 2), true}, Case{dim3(16, 3, 2), true},
                          Case{dim3(5, 3, 3), false}, Case{dim3(1), false}}) {
        const unsigned n = c.block.x * c.block.y * c.block.z;
        DeviceBuffer<unsigned> out(static_cast<std::size_t>(kBlocks) * n * 3);
        ASSERT_CUDA_OK(testkernels::barrierRounds(out.get(), c.block, kBlocks, kRounds, c.shuffle, nullptr));
        const auto got = out.download();
        for (unsigned b = 0; b < kBlocks; ++b) {
            std::vector<unsigned> acc(n), v(n), mix(4 * n);
            for (unsigned t = 0; t < n; ++t) {
                acc[t] = t + 1000u * b;
                for (unsigned k = 0; k < 4; ++k)
                    mix[t * 4 + k] = (k + 1) * t + k;
            }
            for (unsigned r = 0; r < kRounds; ++r) {
                for (unsigned t = 0; t < n; ++t)
                    v[t] = acc[(t + r + 1) % n];
                std::vector<unsigned> read = v;
                if (c.shuffle && r % 4 == 1) {
                    for (unsigned t = 0; t < n; ++t)
                        v[t] = read[t] + read[t ^ 1];
                }
                for (unsigned t = 0; t < n; ++t) {
                    acc[t] = acc[t] * 3u + v[t] + mix[t * 4 + r % 4];
                    mix[t * 4 + r % 4] ^= acc[t];
                }
            }
            for (unsigned t = 0; t < n; ++t) {
                const std::size_t i = (static_cast<std::size_t>(b) * n + t) * 3;
                const unsigned x = t % c.block.x, y = t / c.block.x % c.block.y, z = t / (c.block.x * c.block.y);
                ASSERT_EQ(acc[t], got[i]) << "block " << c.block.x << "x" << c.block.y << "x" << c.block.z << ", block "
                                          << b << ", thread " << t;
                ASSERT_EQ(mix[t * 4] ^ mix[t * 4 + 1] ^ mix[t * 4 + 2] ^ mix[t * 4 + 3], got[i + 1]) << t;
                ASSERT_EQ(x | y << 8 | z << 16, got[i + 2]) << t;
            }
        }
    }
}

TEST_P(KernelTest, PerPixelKernelOnAFullFrame)
{
    const int width = 4096, height = 2160;
    const auto input = randomFloats(static_cast<std::size_t>(width) * height, 11);
    DeviceBuffer<float> in(input);
    DeviceBuffer<float> out(input.size());
    ASSERT_CUDA_OK(testkernels::scalePixels(in.get(), out.get(), width, height, 2.0f, 0.5f, nullptr));
    const auto got = out.download();
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(input[i] * 2.0f + 0.5f, got[i]) << i;
}

// A host thread that rounds otherwise launches on a stream it made in that mode (the threads the
// stand-in starts then start in it): the kernel still rounds to nearest, as a GPU does, and the host keeps its mode.
// 1 + 2^-25 and -1 + 2^-25 round to 1 and -1 to nearest, to another float in each other mode.
TEST_P(KernelTest, KernelsRoundToNearestWhateverTheHostThreadsRoundingMode)
{
    const int width = 1024, height = 64; // 256 blocks, so that every thread of the pool runs some
    std::vector<float> input(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = i % 2 == 0 ? 1.0f : -1.0f;
    DeviceBuffer<float> in(input);
    for (const cudacpu_tests::RoundingMode& m : cudacpu_tests::kOtherRoundingModes) {
        DeviceBuffer<float> out(input.size());
        cudaStream_t stream = nullptr;
        {
            const cudacpu_tests::ScopedRoundingMode mode(m.mode);
            ASSERT_CUDA_OK(cudaStreamCreate(&stream));
            EXPECT_CUDA_OK(testkernels::scalePixels(in.get(), out.get(), width, height, 1.0f, 0x1p-25f, stream));
            EXPECT_CUDA_OK(cudaStreamSynchronize(stream));
            EXPECT_EQ(m.mode, std::fegetround()) << "rounding " << m.name;
        }
        EXPECT_CUDA_OK(cudaStreamDestroy(stream));
        const auto got = out.download();
        std::size_t rounded = 0;
        for (std::size_t i = 0; i < input.size(); ++i)
            rounded += got[i] == input[i] ? 1 : 0;
        EXPECT_EQ(input.size(), rounded) << "pixels rounded to nearest, rounding " << m.name;
    }
}

} // namespace
