// Device and pinned-host allocators and the blocks they hand out.
#include "QuorImageSdkTransforms/Cuda/CudaMemoryAllocator.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdkTransforms/Cuda/CudaPinnedHostMemoryAllocator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;
using TestSupport::currentDevice;

using CudaMemoryAllocatorTest = GpuTest;
using CudaMemoryAllocatorOnTwoDevices = TestSupport::TwoDeviceTest;

// The allocator keeps the device index; blocks it returns are freed on that device.
SharedPtr<IMemoryAllocator> deviceAllocator(int device)
{
    return SharedPtr<IMemoryAllocator>(new CudaMemoryAllocator(device));
}

SharedPtr<IMemoryAllocator> pinnedAllocator()
{
    return SharedPtr<IMemoryAllocator>(new CudaPinnedHostMemoryAllocator());
}

// Device blocks accept alignment 0 or 1 only. Any larger alignment is refused with code 10 and a
// message naming the value.
TEST_F(CudaMemoryAllocatorTest, DeviceBlocksTakeNoAlignmentAbove1)
{
    SharedPtr<IMemoryAllocator> allocator = deviceAllocator(0);
    EXPECT_EQ(allocator->getPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    for (uint64_t alignment : {0, 1}) {
        SharedPtr<IMemoryBlock> block;
        ASSERT_TRUE(allocator->allocateAligned(1000, alignment, block).isSuccess()) << alignment;
        EXPECT_EQ(block->getSize(), 1000u);
        EXPECT_EQ(block->getPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
        EXPECT_NE(block->data(), nullptr);
        // Device blocks have a data pointer but no native handle.
        EXPECT_EQ(block->getNativeHandle(), nullptr);
    }
    for (uint64_t alignment : {2, 256}) {
        SharedPtr<IMemoryBlock> block;
        const Result refused = allocator->allocateAligned(1000, alignment, block);
        EXPECT_EQ(refused.getCode(), 10);
        EXPECT_EQ(std::string(refused.getMessage()),
                  "CudaMemoryAllocator does not support alignment '" + std::to_string(alignment) + "'.");
        EXPECT_FALSE(block);
    }
    // free() on the allocator always returns code 1. clearCache() succeeds because this allocator
    // holds no cache.
    EXPECT_EQ(allocator->free().getCode(), 1);
    EXPECT_STREQ(allocator->free().getMessage(), "free must never be called");
    EXPECT_TRUE(allocator->clearCache().isSuccess());
}

// The runtime chooses the pitch, which is at least the width. The offset is reset from 99 to 0,
// and the size is height times pitch, so a pitch of 1024 gives 10240 bytes.
TEST_F(CudaMemoryAllocatorTest, PitchedDeviceBlocksHoldHeightRowsOfTheChosenPitch)
{
    SharedPtr<IMemoryAllocator> allocator = deviceAllocator(0);
    uint64_t pitch = 0;
    uint64_t offset = 99;
    SharedPtr<IMemoryBlock> block;
    ASSERT_TRUE(allocator->allocatePitched(1000, 10, pitch, offset, block).isSuccess());
    EXPECT_GE(pitch, 1000u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(block->getSize(), 10 * pitch);
}

#if defined(CUDACPU_STANDIN)
// Failed device and pinned allocations return code 11. They leave the out-parameter and pitch as
// they were and clear the runtime error.
TEST_F(CudaMemoryAllocatorTest, FailedDeviceAllocationsAreCode11AndLeaveTheBlockAlone)
{
    SharedPtr<IMemoryAllocator> allocator = deviceAllocator(0);
    SharedPtr<IMemoryBlock> kept;
    ASSERT_TRUE(allocator->allocate(16, kept).isSuccess());
    // Saving the old pointer lets the test check that failed calls keep the existing block.
    IMemoryBlock* const before = kept.get();

    cudacpu::testing::failNextCall("cudaMalloc", cudaErrorMemoryAllocation);
    const Result linear = allocator->allocate(16, kept);
    EXPECT_EQ(linear.getCode(), 11);
    EXPECT_STREQ(linear.getMessage(), "Couldn't allocate Cuda memory: cudaErrorMemoryAllocation");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";

    cudacpu::testing::failNextCall("cudaMallocPitch", cudaErrorMemoryAllocation);
    uint64_t pitch = 7;
    // This overload has no offset argument.
    const Result pitched = allocator->allocatePitched(16, 4, pitch, kept);
    EXPECT_EQ(pitched.getCode(), 11);
    EXPECT_STREQ(pitched.getMessage(), "Couldn't allocate pitched Cuda memory: cudaErrorMemoryAllocation");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    EXPECT_EQ(pitch, 7u);
    EXPECT_EQ(kept.get(), before);

    cudacpu::testing::failNextCall("cudaHostAlloc", cudaErrorMemoryAllocation);
    SharedPtr<IMemoryBlock> pinned;
    EXPECT_EQ(pinnedAllocator()->allocate(16, pinned).getCode(), 11);
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
}
#endif

// Blocks outlive their allocator and are always freed with their own device current, whichever
// device or thread releases them.
TEST_F(CudaMemoryAllocatorOnTwoDevices, BlocksAreFreedOnTheirOwnDeviceAfterTheAllocatorIsGone)
{
    ASSERT_CUDA_OK(cudaSetDevice(0));
    SharedPtr<IMemoryBlock> linear;
    SharedPtr<IMemoryBlock> pitched;
    {
        SharedPtr<IMemoryAllocator> allocator = deviceAllocator(1);
        uint64_t pitch = 0;
        ASSERT_TRUE(allocator->allocate(256, linear).isSuccess());
        ASSERT_TRUE(allocator->allocatePitched(64, 4, pitch, pitched).isSuccess());
        // Allocating on device 1 leaves the caller's device 0 current.
        EXPECT_EQ(currentDevice(), 0);
    }
#if defined(CUDACPU_STANDIN)
    // Both allocations on device 1 are still live after the allocator is gone, so the blocks hold
    // the memory themselves.
    EXPECT_EQ(cudacpu::testing::liveAllocations(1), 2u);
    // Clearing the log keeps only the frees from the resets below.
    cudacpu::testing::clearFreeLog();
#endif
    linear.reset();
    // Another thread, whose current device is the other one.
    std::thread([&] {
        // This thread starts with device 0 current, so freeing must switch to device 1 itself and
        // then switch back.
        cudaSetDevice(0);
        pitched.reset();
        EXPECT_EQ(currentDevice(), 0);
    }).join();
    EXPECT_EQ(currentDevice(), 0);
#if defined(CUDACPU_STANDIN)
    EXPECT_EQ(cudacpu::testing::liveAllocations(1), 0u);
    const auto frees = cudacpu::testing::freeLog();
    ASSERT_EQ(frees.size(), 2u);
    // Each free ran with the allocation's own device current.
    for (const auto& free : frees) {
        EXPECT_EQ(free.allocationDevice, 1);
        EXPECT_EQ(free.currentDevice, 1);
    }
#endif
}

#if defined(CUDACPU_STANDIN)
// If the current device cannot be read during a free, the block logs at level 2 and frees the
// memory anyway, and no exception leaves reset().
TEST_F(CudaMemoryAllocatorTest, ABlockWhoseDeviceCannotBeSelectedLogsAndStillFrees)
{
    TestSupport::CapturingLogger logger;
    SharedPtr<IMemoryBlock> block;
    ASSERT_TRUE(deviceAllocator(0)->allocate(64, block).isSuccess());
    const size_t live = cudacpu::testing::liveAllocations(0);
    cudacpu::testing::failNextCall("cudaGetDevice", cudaErrorInvalidValue);
    EXPECT_NO_THROW(block.reset());
    // The live count drops by exactly one, so the memory was released despite the error.
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live - 1);
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "[QUOR Image SDK]MemoryBlock: error while freeing: MEMORY_ACCESS_ERROR: "
                             "Couldn't get cuda device: cudaErrorInvalidValue");
}

// The runtime's allocation behind a pinned block: its first byte (what is freed) and its length,
// found by probing the bytes after the block's data.
struct PinnedAllocation {
    uintptr_t base;
    // Counted from base to the last byte the runtime still recognizes as pinned, inclusive.
    uintptr_t length;
};

// Empties the block and returns the allocation that was freed for it. Returns {0, 0} if the reset
// did not log exactly one free.
PinnedAllocation releaseAndMeasure(SharedPtr<IMemoryBlock>& block)
{
    auto* last = static_cast<unsigned char*>(block->data()) + block->getSize() - 1;
    unsigned int flags = 0;
    // Probing stops at the first byte past the end of the pinned allocation, where
    // cudaHostGetFlags fails.
    while (cudaHostGetFlags(&flags, last + 1) == cudaSuccess) {
        ++last;
    }
    cudacpu::testing::clearFreeLog();
    block.reset();
    const auto frees = cudacpu::testing::freeLog();
    if (frees.size() != 1) {
        return {0, 0};
    }
    const auto base = reinterpret_cast<uintptr_t>(frees[0].pointer);
    // For example, a base of 0x1000 and a last byte of 0x13E7 give a length of 1000.
    return {base, reinterpret_cast<uintptr_t>(last) + 1 - base};
}

// Alignments up to 16 get no padding. A larger alignment adds alignment minus 1 bytes, so 32 gives
// a 1031-byte allocation for 1000 bytes.
TEST_F(CudaMemoryAllocatorTest, PinnedAlignmentsAbove16AskForAlignmentMinus1BytesMore)
{
    struct Case {
        uint64_t alignment;
        uint64_t extraBytes;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {8, 0}, {16, 0}, {32, 31}, {4096, 4095}};
    SharedPtr<IMemoryAllocator> allocator = pinnedAllocator();
    for (const Case& c : cases) {
        SharedPtr<IMemoryBlock> block;
        ASSERT_TRUE(allocator->allocateAligned(1000, c.alignment, block).isSuccess()) << c.alignment;
        EXPECT_EQ(block->getSize(), 1000u);
        EXPECT_EQ(block->getPlatformId(), QuorImageSdk::Platform::cpuPlatformId());
        const auto data = reinterpret_cast<uintptr_t>(block->data());
        // Alignment 0 is treated as 1 so the modulo never divides by zero.
        EXPECT_EQ(data % (c.alignment == 0 ? 1 : c.alignment), 0u) << c.alignment;
        unsigned int flags = 0;
        ASSERT_CUDA_OK(cudaHostGetFlags(&flags, block->data()));
        // Pinned blocks are allocated with the portable flag only.
        EXPECT_EQ(flags, unsigned{cudaHostAllocPortable});
        const PinnedAllocation allocation = releaseAndMeasure(block);
        EXPECT_EQ(allocation.length, 1000 + c.extraBytes) << c.alignment;
        // Only without padding must the data pointer equal the freed base. With padding it may sit
        // further into the allocation.
        if (c.extraBytes == 0) {
            EXPECT_EQ(allocation.base, data) << c.alignment;
        }
    }
}
#endif

// An alignment that is not a power of two, here 24, is refused with code 5 before anything is
// allocated.
TEST_F(CudaMemoryAllocatorTest, PinnedAlignmentsThatAreNoPowerOf2AreCode5)
{
    SharedPtr<IMemoryBlock> block;
    const Result refused = pinnedAllocator()->allocateAligned(1000, 24, block);
    EXPECT_EQ(refused.getCode(), 5);
    EXPECT_STREQ(refused.getMessage(), "Alloc alignment value '24' is not a power of 2.");
    EXPECT_FALSE(block);
}

// Pinned pitched blocks use the width as the pitch with no padding, so 300 bytes by 2 rows gives
// 600 bytes and an offset of 0.
TEST_F(CudaMemoryAllocatorTest, PinnedPitchedBlocksArePackedRows)
{
    SharedPtr<IMemoryAllocator> allocator = pinnedAllocator();
    EXPECT_EQ(allocator->getPlatformId(), QuorImageSdk::Platform::cpuPlatformId());
    uint64_t pitch = 0;
    uint64_t offset = 99;
    SharedPtr<IMemoryBlock> block;
    ASSERT_TRUE(allocator->allocatePitched(300, 2, pitch, offset, block).isSuccess());
    EXPECT_EQ(pitch, 300u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(block->getSize(), 600u);
    EXPECT_EQ(allocator->free().getCode(), 1);
    EXPECT_TRUE(allocator->clearCache().isSuccess());
}

// A size that cannot fit in 64 bits is refused with code 11. Nothing is allocated and the pitch
// stays as it was.
TEST_F(CudaMemoryAllocatorTest, PinnedSizesBeyond64BitsAreCode11WithoutAllocating)
{
    struct Case {
        const char* name;
        std::function<Result(IMemoryAllocator&, SharedPtr<IMemoryBlock>&)> allocate;
        const char* message;
    };
    uint64_t pitch = 5;
    // UINT64_MAX - 100 is 18446744073709551515. Adding 4095 bytes of slack for alignment 4096
    // would overflow, and the message reports the requested size.
    const Case cases[] = {
        {"size plus alignment slack",
         [](IMemoryAllocator& a, SharedPtr<IMemoryBlock>& b) { return a.allocateAligned(UINT64_MAX - 100, 4096, b); },
         "Couldn't allocate Cuda host memory of size 18446744073709551515: cudaErrorMemoryAllocation"},
        {"width times height",
         [&pitch](IMemoryAllocator& a, SharedPtr<IMemoryBlock>& b) {
             // 2^33 times 2^33 is 2^66, or 73786976294838206464, which is more than UINT64_MAX.
             // The message still reports the full product.
             return a.allocatePitched(uint64_t{1} << 33, uint64_t{1} << 33, pitch, b);
         },
         "Couldn't allocate Cuda host memory of size 73786976294838206464: cudaErrorMemoryAllocation"},
    };
    SharedPtr<IMemoryAllocator> allocator = pinnedAllocator();
    for (const Case& c : cases) {
#if defined(CUDACPU_STANDIN)
        const size_t live = cudacpu::testing::liveAllocations(0);
#endif
        SharedPtr<IMemoryBlock> block;
        const Result refused = c.allocate(*allocator, block);
        EXPECT_EQ(refused.getCode(), 11) << c.name;
        EXPECT_STREQ(refused.getMessage(), c.message) << c.name;
        EXPECT_FALSE(block) << c.name;
#if defined(CUDACPU_STANDIN)
        // The live count is unchanged, so no partial allocation was made.
        EXPECT_EQ(cudacpu::testing::liveAllocations(0), live) << c.name;
#endif
    }
    EXPECT_EQ(pitch, 5u);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
