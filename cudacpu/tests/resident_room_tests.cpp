// What the device reports is what it holds: as many blocks as the reported room has
// (multiProcessorCount x maxBlocksPerMultiProcessor blocks, within maxThreadsPerMultiProcessor
// threads each) run at once: in one launch, each waiting for all the others (a persistent grid
// sized to the device), and in streams of their own, where they wait after a barrier while a block
// of one more stream within that room runs to its end instead of waiting for them.
#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>
#include <vector>

#include "gpu_test_support.h"
#include "host_flag.h"
#include "process_counts.h"
#include "test_kernels.h"

namespace {

using TestSupport::HostFlag;

constexpr int kBlock = 1024;

class ResidentRoom : public GpuTest {};

// The blocks of `blockSize` threads resident at once as the device reports them.
int residentBlocks(const cudaDeviceProp& p, int blockSize)
{
    return p.multiProcessorCount * std::min(p.maxBlocksPerMultiProcessor, p.maxThreadsPerMultiProcessor / blockSize);
}

// The count of blocks past their barrier, in mapped host memory that the blocks add to while the host
// reads it.
class PassedCount {
public:
    PassedCount()
    {
        if (cudaHostAlloc(&m_host, sizeof(int), cudaHostAllocMapped) != cudaSuccess ||
            cudaHostGetDevicePointer(reinterpret_cast<void**>(&m_device), m_host, 0) != cudaSuccess)
            return;
        *m_host = 0;
    }
    ~PassedCount() { cudaFreeHost(m_host); }
    PassedCount(const PassedCount&) = delete;
    PassedCount& operator=(const PassedCount&) = delete;

    int* device() const { return m_device; }
    int load() const { return std::atomic_ref<int>(*m_host).load(); }

private:
    int* m_host = nullptr;
    int* m_device = nullptr;
};

TEST_F(ResidentRoom, APersistentGridSizedToTheDeviceEnds)
{
    cudaDeviceProp p{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, 0));
    int attribute = 0;
    ASSERT_CUDA_OK(cudaDeviceGetAttribute(&attribute, cudaDevAttrMaxBlocksPerMultiprocessor, 0));
    EXPECT_EQ(p.maxBlocksPerMultiProcessor, attribute);
    ASSERT_GE(p.maxBlocksPerMultiProcessor, 1);
    for (const int blockSize : {32, 128, 256, 1024}) {
        SCOPED_TRACE(blockSize);
        const int blocks = residentBlocks(p, blockSize);
        DeviceBuffer<int> arrived(1);
        ASSERT_CUDA_OK(cudaMemset(arrived.get(), 0, sizeof(int)));
        HostFlag giveUp;
        ASSERT_CUDA_OK(testkernels::arriveAndSpin(arrived.get(), giveUp.device(), blocks, blockSize, nullptr));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        EXPECT_FALSE(giveUp.expired()) << "the blocks of one launch did not all run at once";
        EXPECT_EQ(blocks, arrived.download()[0]);
    }
}

TEST_F(ResidentRoom, BlocksWithinTheReportedRoomNeverWaitForOtherStreams)
{
    cudaDeviceProp p{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, 0));
    ASSERT_GE(p.maxThreadsPerMultiProcessor, kBlock);
    const int room = residentBlocks(p, kBlock);
    ASSERT_GE(room, 2);
    const int spinners = room - 1;
    HostFlag flag;
    PassedCount passed;
    ASSERT_TRUE(passed.device());
    std::vector<cudaStream_t> streams(room);
    for (cudaStream_t& s : streams)
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&s, cudaStreamNonBlocking));
    for (int s = 0; s < spinners; ++s)
        ASSERT_CUDA_OK(testkernels::spinAfterBarrier(flag.device(), passed.device(), kBlock, streams[s]));
    EXPECT_TRUE(TestSupport::eventually([&] { return passed.load() == spinners; }))
        << passed.load() << " of " << spinners << " blocks passed their barrier";
    DeviceBuffer<int> sum(1);
    ASSERT_CUDA_OK(testkernels::sharedSums(sum.get(), 1, kBlock, streams.back()));
    ASSERT_CUDA_OK(cudaStreamSynchronize(streams.back()));
    EXPECT_FALSE(flag.expired()) << "the last stream's block waited for the spinning ones";
    EXPECT_EQ(kBlock * (kBlock - 1) / 2, sum.download()[0]);
    flag.release();
    for (cudaStream_t s : streams)
        ASSERT_CUDA_OK(cudaStreamDestroy(s));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    EXPECT_EQ(spinners, passed.load());
}

// Each device holds the room it reports, whatever the others run: with two devices, device 0's
// whole room waits after a barrier for a flag that a block on device 1 sets.
TEST_F(ResidentRoom, ADevicesRoomLeavesAnotherDevicesBlocksAWorker)
{
    constexpr int kSpinnerBlock = 32;
    cudacpu::testing::setDeviceCount(2);
    cudaDeviceProp p{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, 0));
    const int room = residentBlocks(p, kSpinnerBlock);
    HostFlag flag;
    PassedCount passed;
    ASSERT_TRUE(passed.device());
    std::vector<cudaStream_t> spinning(room);
    for (cudaStream_t& s : spinning) {
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&s, cudaStreamNonBlocking));
        ASSERT_CUDA_OK(testkernels::spinAfterBarrier(flag.device(), passed.device(), kSpinnerBlock, s));
    }
    EXPECT_TRUE(TestSupport::eventually([&] { return passed.load() == room; }))
        << passed.load() << " of device 0's " << room << " blocks passed their barrier";

    ASSERT_CUDA_OK(cudaSetDevice(1));
    cudaStream_t setter;
    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&setter, cudaStreamNonBlocking));
    // One block that counts itself in at the flag, an atomic add, and then finds itself all arrived.
    DeviceBuffer<int> giveUp(std::vector<int>{0});
    ASSERT_CUDA_OK(testkernels::arriveAndSpin(flag.device(), giveUp.get(), 1, kSpinnerBlock, setter));
    ASSERT_CUDA_OK(cudaStreamSynchronize(setter));
    EXPECT_FALSE(flag.expired()) << "device 1's block waited for device 0's room";
    ASSERT_CUDA_OK(cudaStreamDestroy(setter));
    ASSERT_CUDA_OK(cudaSetDevice(0));
    for (cudaStream_t s : spinning)
        ASSERT_CUDA_OK(cudaStreamSynchronize(s));
    for (cudaStream_t s : spinning)
        ASSERT_CUDA_OK(cudaStreamDestroy(s));
}

// Copies have workers beside the rooms of every device table the stand-in allows, the largest
// included: with each device's room full of blocks that spin until the host sees a copy on another
// stream end, that copy runs.
TEST_F(ResidentRoom, ACopyRunsBesideEveryDevicesFullRoom)
{
    constexpr int kSpinnerBlock = 32;
    constexpr std::size_t kCopyInts = (std::size_t{1} << 20) / sizeof(int);
    for (const int devices : {2, 63, 64}) {
        SCOPED_TRACE(devices);
        cudacpu::testing::setDeviceCount(devices);
        ASSERT_CUDA_OK(cudaSetDevice(devices - 1));
        std::vector<int> values(kCopyInts);
        std::iota(values.begin(), values.end(), devices);
        DeviceBuffer<int> from(values);
        DeviceBuffer<int> to(kCopyInts);
        HostFlag flag;
        PassedCount passed;
        ASSERT_TRUE(passed.device());
        std::vector<std::pair<int, cudaStream_t>> spinning;
        for (int d = 0; d < devices; ++d) {
            ASSERT_CUDA_OK(cudaSetDevice(d));
            cudaDeviceProp p{};
            ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, d));
            for (int b = residentBlocks(p, kSpinnerBlock); b > 0; --b) {
                cudaStream_t s;
                ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&s, cudaStreamNonBlocking));
                ASSERT_CUDA_OK(testkernels::spinAfterBarrier(flag.device(), passed.device(), kSpinnerBlock, s));
                spinning.emplace_back(d, s);
            }
        }
        const int rooms = static_cast<int>(spinning.size());
        EXPECT_TRUE(TestSupport::eventually([&] { return passed.load() == rooms; }))
            << passed.load() << " of the rooms' " << rooms << " blocks passed their barrier";

        ASSERT_CUDA_OK(cudaSetDevice(devices - 1));
        cudaStream_t copying;
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&copying, cudaStreamNonBlocking));
        ASSERT_CUDA_OK(
            cudaMemcpyAsync(to.get(), from.get(), kCopyInts * sizeof(int), cudaMemcpyDeviceToDevice, copying));
        ASSERT_CUDA_OK(cudaStreamSynchronize(copying));
        EXPECT_FALSE(flag.expired()) << "the copy waited for the spinning rooms";
        flag.release();
        ASSERT_CUDA_OK(cudaStreamDestroy(copying));
        for (const auto& [d, s] : spinning) {
            ASSERT_CUDA_OK(cudaSetDevice(d));
            ASSERT_CUDA_OK(cudaStreamSynchronize(s));
            ASSERT_CUDA_OK(cudaStreamDestroy(s));
        }
        ASSERT_CUDA_OK(cudaSetDevice(devices - 1));
        EXPECT_EQ(values, to.download());
        ASSERT_CUDA_OK(cudaSetDevice(0));
    }
}

} // namespace
