// Texture blocks and the allocators that make them.
#include "LutTestSupport.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdkTransforms/Cuda/TextureArrayAllocators.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"

#include <string>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;

using TextureArrayAllocatorTest = GpuTest;

using TestSupport::textureHandlesOf;

TEST_F(TextureArrayAllocatorTest, BlocksHoldTheirShapeAndHandTheirHandlesOut)
{
    SharedPtr<IMemoryBlock> linear;
    ASSERT_TRUE(Array1dAllocator<float>().allocateAligned(64, 3, linear).isSuccess());
    EXPECT_EQ(linear->getPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    EXPECT_EQ(linear->getSize(), 64u);
    // A 1D block has linear device memory and a texture object but no CUDA array.
    EXPECT_NE(textureHandlesOf(linear).linear, nullptr);
    EXPECT_EQ(textureHandlesOf(linear).array, nullptr);
    EXPECT_NE(textureHandlesOf(linear).texture, 0u);

    // 100 bytes of 2 floats a row: 12 rows, the rest truncated; the block reports what was asked.
    SharedPtr<IMemoryBlock> plane;
    // 100 bytes in rows of 2 floats (8 bytes) gives 12 rows and leaves 4 bytes unused.
    ASSERT_TRUE(Array2dAllocator<float>().allocateAligned(100, 2, plane).isSuccess());
    EXPECT_EQ(plane->getSize(), 100u);
    const TextureHandles& handles = textureHandlesOf(plane);
    EXPECT_EQ(handles.linear, nullptr);
    ASSERT_NE(handles.array, nullptr);
    // Both data() and the native handle point at the TextureHandles, not at device memory, so
    // callers reach the texture through textureHandlesOf.
    EXPECT_EQ(plane->data(), &handles);
    EXPECT_EQ(plane->getNativeHandle(), &handles);
    cudaChannelFormatDesc format{};
    cudaExtent extent{};
    unsigned int flags = 1;
    ASSERT_CUDA_OK(cudaArrayGetInfo(&format, &extent, &flags, handles.array));
    EXPECT_EQ(extent.width, 2u);
    EXPECT_EQ(extent.height, 12u);

    SharedPtr<IMemoryBlock> cube;
    // 2 * 3 * 4 elements of 2-byte short are 48 bytes; the width of 2 comes from the call, and
    // height 3 and depth 4 come from the constructor.
    ASSERT_TRUE(Array3dAllocator<short>(3, 4).allocateAligned(2 * 3 * 4 * 2, 2, cube).isSuccess());
    ASSERT_CUDA_OK(cudaArrayGetInfo(&format, &extent, &flags, textureHandlesOf(cube).array));
    EXPECT_EQ(extent.width, 2u);
    EXPECT_EQ(extent.height, 3u);
    EXPECT_EQ(extent.depth, 4u);
    // The element format is 16-bit signed, derived from the template type short.
    EXPECT_EQ(format.x, 16);
    EXPECT_EQ(format.f, cudaChannelFormatKindSigned);
}

TEST_F(TextureArrayAllocatorTest, OnlyAlignedAllocationsWork)
{
    Array2dAllocator<float4> allocator;
    IMemoryAllocator& asAllocator = allocator;
    SharedPtr<IMemoryBlock> block;
    // Preset to values that a refused call must not overwrite.
    uint64_t pitch = 7;
    uint64_t offset = 9;
    // All three non-aligned entry points refuse with code 1 and leave block, pitch and offset
    // untouched.
    for (const Result& refused : {asAllocator.allocate(16, block), asAllocator.allocatePitched(16, 1, pitch, block),
                                  asAllocator.allocatePitched(16, 1, pitch, offset, block)}) {
        EXPECT_EQ(refused.getCode(), 1);
        EXPECT_STREQ(refused.getMessage(), "Not implemented");
    }
    EXPECT_FALSE(block);
    EXPECT_EQ(pitch, 7u);
    EXPECT_EQ(offset, 9u);
    // free is refused, while clearCache succeeds.
    const Result freed = asAllocator.free();
    EXPECT_EQ(freed.getCode(), 1);
    EXPECT_STREQ(freed.getMessage(), "Internal error, free's not to be called!");
    EXPECT_TRUE(asAllocator.clearCache().isSuccess());
}

TEST_F(TextureArrayAllocatorTest, AWidthOf0IsRefused)
{
    SharedPtr<IMemoryBlock> block;
    // A width of 0 is refused with code 5 by both the 2D and 3D allocators.
    for (const Result& refused : {Array2dAllocator<float>().allocateAligned(16, 0, block),
                                  Array3dAllocator<float>(1, 1).allocateAligned(16, 0, block)}) {
        EXPECT_EQ(refused.getCode(), 5);
        EXPECT_STREQ(refused.getMessage(), "Invalid texture width: 0");
    }
    // A row of UINT64_MAX / 8 float4 values, 16 bytes each, is beyond 64 bits of bytes; it is
    // refused with code 5 and produces no block.
    const Result overflowing = Array2dAllocator<float4>().allocateAligned(16, UINT64_MAX / 8, block);
    EXPECT_EQ(overflowing.getCode(), 5);
    EXPECT_FALSE(block);
}

#if defined(CUDACPU_STANDIN)
TEST_F(TextureArrayAllocatorTest, FailuresLeaveNothingAllocated)
{
    const std::string outOfMemory = cudaGetErrorString(cudaErrorMemoryAllocation);
    const std::string invalid = cudaGetErrorString(cudaErrorInvalidValue);
    struct Case {
        const char* function;
        cudaError_t error;
        int dimensions;
        std::string message;
    };
    // For each dimension, one case fails the memory allocation and the other fails the texture
    // creation that follows it.
    const Case cases[] = {
        {"cudaMalloc", cudaErrorMemoryAllocation, 1, "Error on cudaMalloc for LUT: " + outOfMemory},
        {"cudaCreateTextureObject", cudaErrorInvalidValue, 1, "Error on cudaCreateTextureObject 1D: " + invalid},
        {"cudaMallocArray", cudaErrorMemoryAllocation, 2, "Error on cudaMallocArray: " + outOfMemory},
        {"cudaCreateTextureObject", cudaErrorInvalidValue, 2, "Error on cudaCreateTextureObject 2D: " + invalid},
        {"cudaMalloc3DArray", cudaErrorMemoryAllocation, 3, "Error on cudaMallocArray: " + outOfMemory},
        {"cudaCreateTextureObject", cudaErrorInvalidValue, 3, "Error on cudaCreateTextureObject 3D: " + invalid},
    };
    // Counted from here: a release failed on purpose in an earlier test of the process leaves its
    // memory allocated.
    const size_t before = cudacpu::testing::liveAllocations(0);
    // For each failure, the test checks for an empty block, an error that is reported and cleared
    // from the thread, and the same live allocation count, so a failed texture creation releases
    // the memory allocated just before it.
    for (const Case& c : cases) {
        SharedPtr<IMemoryBlock> block;
        cudacpu::testing::failNextCall(c.function, c.error);
        // The 1D case uses width 0, which the 1D allocator accepts.
        const Result failed = c.dimensions == 1   ? Array1dAllocator<float>().allocateAligned(64, 0, block)
                              : c.dimensions == 2 ? Array2dAllocator<float>().allocateAligned(64, 4, block)
                                                  : Array3dAllocator<float>(2, 2).allocateAligned(64, 4, block);
        EXPECT_EQ(failed.getCode(), 1) << c.function;
        EXPECT_EQ(failed.getMessage(), c.message);
        EXPECT_FALSE(block);
        EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread: " << c.function;
        EXPECT_EQ(cudacpu::testing::liveAllocations(0), before) << c.function << " " << c.dimensions;
    }
}

TEST_F(TextureArrayAllocatorTest, ABlockFreesItsMemoryAfterItsAllocatorIsGone)
{
    const size_t before = cudacpu::testing::liveAllocations(0);
    SharedPtr<IMemoryBlock> block;
    {
        Array3dAllocator<float4> allocator(2, 2);
        ASSERT_TRUE(allocator.allocateAligned(128, 2, block).isSuccess());
    }
    // The block still holds its one allocation after its allocator is destroyed.
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), before + 1);
    block.reset();
    // Releasing the last reference to the block frees the allocation.
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), before);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
