// The CUDA device: its identity, command queues and allocators.
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdk/Platform/CachedMemoryAllocator.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::cpuPlatformId;
using QuorImageSdk::Platform::cudaPlatformId;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IComputeDevice;
using QuorImageSdk::Platform::IMemoryAllocator;
using TestSupport::currentDevice;

using CudaComputeDeviceTest = GpuTest;
using CudaComputeDeviceOnTwoDevices = TestSupport::TwoDeviceTest;

// Wraps a new CudaComputeDevice for any index without checking it; a later test builds one for
// index 9.
SharedPtr<IComputeDevice> device(int index)
{
    return SharedPtr<IComputeDevice>(new CudaComputeDevice(index));
}

// A device reports the CUDA platform, the default interface id and the runtime's device name. Each
// queue provider it creates owns a separate stream on that device.
TEST_F(CudaComputeDeviceTest, QueuesAreStreamsOfTheDeviceThatReportTheCudaQueueInterface)
{
    SharedPtr<IComputeDevice> gpu = device(0);
    EXPECT_EQ(gpu->getPlatformId(), cudaPlatformId());
    EXPECT_EQ(gpu->getInterfaceId(), QuorImageSdk::defaultInterfaceId());
    cudaDeviceProp properties{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&properties, 0));
    EXPECT_STREQ(gpu->getName(), properties.name);

    SharedPtr<ICommandQueueProvider> first;
    SharedPtr<ICommandQueueProvider> second;
    ASSERT_TRUE(gpu->createCommandQueueProvider(first).isSuccess());
    ASSERT_TRUE(gpu->createCommandQueueProvider(second).isSuccess());
    EXPECT_EQ(first->getPlatformId(), cudaPlatformId());
    // Unlike the device, a queue provider reports its own interface id instead of the default one.
    EXPECT_EQ(first->getInterfaceId(), QuorImageSdk::Types::UUID("bf142919-b65c-4dea-b74a-958e92b56514"));
    ICudaCommandQueueProvider* a = asCudaCommandQueueProvider(first.get());
    ICudaCommandQueueProvider* b = asCudaCommandQueueProvider(second.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->getStream(), b->getStream());
    EXPECT_EQ(a->getDeviceIndex(), 0);
    EXPECT_EQ(b->getDeviceIndex(), 0);
    // Synchronizing shows the returned stream is a live runtime stream.
    EXPECT_CUDA_OK(cudaStreamSynchronize(a->getStream()));

    TestSupport::ForeignQueue foreign;
    // Returns null for a provider of another kind and for null, so callers can test the result
    // instead of casting blindly.
    EXPECT_EQ(asCudaCommandQueueProvider(&foreign), nullptr);
    EXPECT_EQ(asCudaCommandQueueProvider(nullptr), nullptr);
}

// Making a queue for device 1 while device 0 is current binds the stream to device 1 and leaves
// device 0 current.
TEST_F(CudaComputeDeviceOnTwoDevices, QueueCreationRestoresTheCurrentDevice)
{
    ASSERT_CUDA_OK(cudaSetDevice(0));
    SharedPtr<ICommandQueueProvider> queue;
    ASSERT_TRUE(device(1)->createCommandQueueProvider(queue).isSuccess());
    EXPECT_EQ(currentDevice(), 0);
    EXPECT_EQ(asCudaCommandQueueProvider(queue.get())->getDeviceIndex(), 1);
}

// A device for a missing index is still constructed. It logs the failed property query and has an
// empty name, and only queue creation fails, with code 1.
TEST_F(CudaComputeDeviceTest, ADeviceWithoutACudaDeviceIsMadeButCannotMakeQueues)
{
    TestSupport::CapturingLogger logger;
    SharedPtr<IComputeDevice> missing = device(9);
    EXPECT_STREQ(missing->getName(), "");
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text,
              "[QUOR Image SDK]cudaGetDeviceProperties failed for cuda device '9' with error: cudaErrorInvalidDevice.");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "logged, so not left on the thread";

    SharedPtr<ICommandQueueProvider> queue;
    const Result failed = missing->createCommandQueueProvider(queue);
    EXPECT_EQ(failed.getCode(), 1);
    // The message wraps the text of the exception thrown when device 9 cannot be selected.
    EXPECT_STREQ(failed.getMessage(), "std::exception 'Couldn't set cuda device: cudaErrorInvalidDevice' occurred");
    EXPECT_FALSE(queue);
}

#if defined(CUDACPU_STANDIN)
// A failed stream creation returns code 1 with the runtime error. Device 1 stays current even
// though device 0 was selected for the attempt.
TEST_F(CudaComputeDeviceOnTwoDevices, AFailedStreamCreationIsCode1AndRestoresTheDevice)
{
    ASSERT_CUDA_OK(cudaSetDevice(1));
    cudacpu::testing::failNextCall("cudaStreamCreateWithFlags", cudaErrorMemoryAllocation);
    SharedPtr<ICommandQueueProvider> queue;
    const Result failed = device(0)->createCommandQueueProvider(queue);
    EXPECT_EQ(failed.getCode(), 1);
    EXPECT_STREQ(failed.getMessage(), "Error creating cuda stream: cudaErrorMemoryAllocation");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
    EXPECT_FALSE(queue);
    EXPECT_EQ(currentDevice(), 1);
}
#endif

// Device allocators report CUDA and pinned-host ones report CPU. A cache size of 0 gives the plain
// allocator and a nonzero size gives the cache, which the two free() messages tell apart.
TEST_F(CudaComputeDeviceTest, AllocatorsReportTheirPlatformsWithAndWithoutACache)
{
    SharedPtr<IComputeDevice> gpu = device(0);
    SharedPtr<IMemoryAllocator> plain;
    SharedPtr<IMemoryAllocator> pinned;
    SharedPtr<IMemoryAllocator> cachedPinned;
    ASSERT_TRUE(gpu->createMemoryAllocator(0, plain).isSuccess());
    ASSERT_TRUE(gpu->createPinnedHostMemoryAllocator(0, pinned).isSuccess());
    // 8388608 bytes is 8 MiB of cache.
    ASSERT_TRUE(gpu->createPinnedHostMemoryAllocator(8388608, cachedPinned).isSuccess());
    EXPECT_EQ(plain->getPlatformId(), cudaPlatformId());
    EXPECT_EQ(pinned->getPlatformId(), cpuPlatformId());
    EXPECT_EQ(cachedPinned->getPlatformId(), cpuPlatformId());
    // Only the cache answers free with its own message.
    EXPECT_STREQ(plain->free().getMessage(), "free must never be called");
    EXPECT_STREQ(cachedPinned->free().getMessage(), "CachedMemoryAllocator::free: never, ever should I land here");

    SharedPtr<IMemoryAllocator> cached;
    // 16777216 bytes is 16 MiB. Blocks from the cached device allocator still report the CUDA
    // platform.
    ASSERT_TRUE(gpu->createMemoryAllocator(16777216, cached).isSuccess());
    EXPECT_EQ(cached->getPlatformId(), cudaPlatformId());
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
    ASSERT_TRUE(cached->allocate(4096, block).isSuccess());
    EXPECT_EQ(block->getPlatformId(), cudaPlatformId());
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
