// Uploads of tables into plain device memory.
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "CudaPlatformTestSupport.h"
#include "LutTestSupport.h"
#include "QuorImageSdk/Platform/PlatformIds.h"

#include <vector>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Platform::TaskStatus;
using KeepAlive = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;

using CudaBufferLutDeviceTest = TestSupport::LutDeviceTest;

TEST_F(CudaBufferLutDeviceTest, AQueueOfAnotherPlatformIsRefused)
{
    TestSupport::ForeignQueue foreign;
    try {
        CudaBufferLutDevice device(foreign, 0);
        FAIL() << "constructed";
    } catch (const Result& refused) {
        EXPECT_EQ(refused.getCode(), 5);
        EXPECT_STREQ(refused.getMessage(), "Invalid 'processingQueueProvider' type.");
    }
}

// Stages 40 bytes, the size of 10 floats, in host memory of the CPU platform, then uploads it with
// an extent of {10}.
TEST_F(CudaBufferLutDeviceTest, AnUploadCopiesTheTableAndAppendsItsFuture)
{
    CudaBufferLutDevice device(*m_queue, 0);
    EXPECT_EQ(device.getDeviceIndex(), 0);
    SharedPtr<IMemoryBlock> staged;
    ASSERT_TRUE(device.getHostAllocator()->allocate(40, staged).isSuccess());
    EXPECT_EQ(staged->getPlatformId(), QuorImageSdk::Platform::cpuPlatformId());
    const std::vector<float> table = TestSupport::testTable<float>(10);
    std::memcpy(staged->data(), table.data(), 40);

    KeepAlive keepAlive;
    SharedPtr<IMemoryBlock> destination;
    ASSERT_TRUE(device.upload(*m_queue, staged, destination, {10}, keepAlive).isSuccess());
    // The upload appends exactly one entry to keepAlive, its future; the copy is read back from
    // CUDA memory only after waiting on it returns Done.
    ASSERT_EQ(keepAlive.size(), 1u);
    auto* future = static_cast<ITaskFuture*>(keepAlive[0].get());
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    EXPECT_EQ(destination->getPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    std::vector<float> back(10);
    ASSERT_CUDA_OK(cudaMemcpy(back.data(), destination->data(), 40, cudaMemcpyDeviceToHost));
    EXPECT_EQ(back, table);
}

#if defined(CUDACPU_STANDIN)
// Built only with CUDACPU_STANDIN, whose cudacpu testing hooks can pause a stream and count the
// live allocations of a device.
TEST_F(CudaBufferLutDeviceTest, TheFutureKeepsBothBlocksUntilTheCopyIsDone)
{
    CudaBufferLutDevice device(*m_queue, 0);
    const size_t live = cudacpu::testing::liveAllocations(0);
    // The paused stream keeps the copy pending, so when destination leaves its scope the future
    // alone holds the staged source and the device table. That leaves two allocations above the
    // baseline until the stream resumes and the copy completes.
    cudacpu::testing::pauseStream(stream());
    KeepAlive keepAlive;
    {
        SharedPtr<IMemoryBlock> destination;
        ASSERT_TRUE(device.upload(*m_queue, hostTable(TestSupport::testTable<float>(16)), destination, {16}, keepAlive)
                        .isSuccess());
    }
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live + 2);
    cudacpu::testing::resumeStream(stream());
    EXPECT_EQ(static_cast<ITaskFuture*>(keepAlive[0].get())->wait(), TaskStatus::Done);
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live);
}

// Makes cudaMalloc and then cudaMemcpyAsync fail once each with an allocation error. Each time the
// upload must report failure, append no future, leave destination on the previous block and leave
// the allocation count where it was.
TEST_F(CudaBufferLutDeviceTest, AFailedUploadAppendsNothingAndKeepsTheDestination)
{
    CudaBufferLutDevice device(*m_queue, 0);
    const SharedPtr<IMemoryBlock> source = hostTable(TestSupport::testTable<float>(4));
    const SharedPtr<IMemoryBlock> previous = hostTable(std::vector<float>{1.0f});
    const size_t live = cudacpu::testing::liveAllocations(0);
    // destination is reset to previous on each pass, so the second case checks the same block as
    // the first.
    for (const char* function : {"cudaMalloc", "cudaMemcpyAsync"}) {
        SharedPtr<IMemoryBlock> destination = previous;
        KeepAlive keepAlive;
        cudacpu::testing::failNextCall(function, cudaErrorMemoryAllocation);
        const Result failed = device.upload(*m_queue, source, destination, {4}, keepAlive);
        EXPECT_FALSE(failed.isSuccess()) << function;
        EXPECT_TRUE(keepAlive.empty()) << function;
        EXPECT_EQ(destination.get(), previous.get()) << function;
        EXPECT_EQ(cudacpu::testing::liveAllocations(0), live) << function;
    }
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
