// Uploads of tables into texture memory.
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"
#include "CudaPlatformTestSupport.h"
#include "LutTestSupport.h"

#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;
using KeepAlive = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;

using TestSupport::elementCount;
using TestSupport::textureHandlesOf;

// Typed fixture, so each upload test runs once for float, float4 and short elements.
template <typename T>
class TextureUploadTest : public TestSupport::LutDeviceTest {
};

using ElementTypes = ::testing::Types<float, float4, short>;
TYPED_TEST_SUITE(TextureUploadTest, ElementTypes);

// Each table is read back exactly and sampled element by element through its texture object.
TYPED_TEST(TextureUploadTest, TablesGoToTheTextureOfTheirNumberOfDims)
{
    using T = TypeParam;
    struct Case {
        std::vector<size_t> dims;
        bool linear;
    };
    // Empty dims, 1D and 4D tables are expected in a linear texture; 2D and 3D tables in an array.
    const Case cases[] = {
        {{}, true}, {{37}, true}, {{5, 3}, false}, {{4, 3, 2}, false}, {{2, 2, 2, 2}, true},
    };
    CudaTextureLutDevice<T> device(0, 0);
    for (const Case& c : cases) {
        // Empty dims take the whole 11-element source as one row; otherwise the count is the
        // product of the dims, so {4, 3, 2} gives 24.
        const size_t count = c.dims.empty() ? 11 : elementCount(c.dims);
        const std::vector<T> table = TestSupport::testTable<T>(count);
        SharedPtr<IMemoryBlock> source = this->hostTable(table);
        SharedPtr<IMemoryBlock> destination;
        KeepAlive keepAlive;
        const Result uploaded = device.upload(*this->m_queue, source, destination, c.dims, keepAlive);
        ASSERT_TRUE(uploaded.isSuccess()) << c.dims.size() << ": " << uploaded.getMessage();
        // These uploads leave nothing in keepAlive.
        EXPECT_TRUE(keepAlive.empty());
        // The copy is issued on the queue's stream, so the stream is synchronized before the
        // texture is read back.
        ASSERT_CUDA_OK(cudaStreamSynchronize(this->stream()));
        const TextureHandles& handles = textureHandlesOf(destination);
        EXPECT_EQ(handles.linear != nullptr, c.linear) << c.dims.size();
        EXPECT_EQ(handles.array == nullptr, c.linear) << c.dims.size();
        // A linear texture is read back as one row of count elements whatever the dims; an array
        // keeps the dims.
        const std::vector<size_t> shape = c.linear ? std::vector<size_t>{count} : c.dims;
        EXPECT_TRUE(TestSupport::sameElements(TestSupport::readTexture<T>(handles, shape, count), table))
            << c.dims.size();
#if defined(CUDACPU_STANDIN)
        // Each flat index maps to x, y, z by width and height: for shape {4, 3, 2} and i = 17, x =
        // 1, y = 4 % 3 = 1, z = 4 / 3 = 1, and 1 + 1 * 4 + 1 * 12 = 17.
        const size_t width = shape[0];
        const size_t height = shape.size() > 1 ? shape[1] : 1;
        std::vector<T> sampled;
        for (size_t i = 0; i < count; ++i) {
            sampled.push_back(
                TestSupport::sampleAt<T>(handles.texture, shape, i % width, i / width % height, i / width / height));
        }
        EXPECT_TRUE(TestSupport::sameElements(sampled, table)) << c.dims.size();
#endif
    }
}

using CudaTextureLutDeviceTest = TestSupport::LutDeviceTest;

TEST_F(CudaTextureLutDeviceTest, UnfitArgumentsAreRefusedAndLeaveTheDestination)
{
    CudaTextureLutDevice<float> device(0, 0);
    SharedPtr<IMemoryBlock> previous = hostTable(std::vector<float>{1.0f});
    // destination starts as a real block, so a refusal that replaced or cleared it would show.
    SharedPtr<IMemoryBlock> destination = previous;
    KeepAlive keepAlive;
    // Twelve floats make a 48-byte source, the basis of the size messages below.
    const SharedPtr<IMemoryBlock> twelveFloats = hostTable(std::vector<float>(12, 1.0f));
    SharedPtr<IMemoryBlock> onDevice;
    SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> deviceMemory;
    ASSERT_TRUE(m_device->createMemoryAllocator(0, deviceMemory).isSuccess());
    ASSERT_TRUE(deviceMemory->allocate(48, onDevice).isSuccess());
    TestSupport::ForeignQueue foreign;
    struct Case {
        const char* name;
        QuorImageSdk::Platform::ICommandQueueProvider& queue;
        SharedPtr<IMemoryBlock> source;
        std::vector<size_t> dims;
        const char* message;
    };
    // Needed bytes are element count times 4: {2, 2, 4} needs 16 floats = 64, {13} and {13, 1}
    // need 52, and empty dims on an empty source still need one 4-byte element; {SIZE_MAX / 2, 4}
    // overflows the product and gets its own message.
    const Case cases[] = {
        {"foreign queue", foreign, twelveFloats, {12}, "Command queue is not ICudaCommandQueueProvider."},
        {"device source", *m_queue, onDevice, {12}, "source block must reside on CPU"},
        {"2D row count 0", *m_queue, twelveFloats, {12, 0}, "LUT dims must not be 0"},
        {"2D width 0", *m_queue, twelveFloats, {0, 3}, "LUT dims must not be 0"},
        {"1D of 0", *m_queue, twelveFloats, {0}, "LUT dims must not be 0"},
        {"3D beyond the source",
         *m_queue,
         twelveFloats,
         {2, 2, 4},
         "Source block is too small for the LUT dims: 48 < 64"},
        {"2D beyond the source",
         *m_queue,
         twelveFloats,
         {13, 1},
         "Source block is too small for the LUT dims: 48 < 52"},
        {"1D beyond the source", *m_queue, twelveFloats, {13}, "Source block is too small for the LUT dims: 48 < 52"},
        {"empty source",
         *m_queue,
         hostTable(std::vector<float>{}),
         {},
         "Source block is too small for the LUT dims: 0 < 4"},
        {"dims that overflow", *m_queue, twelveFloats, {SIZE_MAX / 2, 4}, "LUT dims are too large"},
    };
    for (const Case& c : cases) {
        const Result refused = device.upload(c.queue, c.source, destination, c.dims, keepAlive);
        EXPECT_EQ(refused.getCode(), 5) << c.name;
        EXPECT_STREQ(refused.getMessage(), c.message) << c.name;
        // Every refusal is code 5, keeps destination on the previous block and adds nothing to
        // keepAlive.
        EXPECT_EQ(destination.get(), previous.get()) << c.name;
    }
    EXPECT_TRUE(keepAlive.empty());
}

// A table's texture array is reused only by a later table of the same shape.
TEST_F(CudaTextureLutDeviceTest, TheCacheReusesABlockOnlyForTheSameShape)
{
    // A nonzero second argument gives the device a cache; the later test with 0 shows no reuse.
    CudaTextureLutDevice<float> device(0, 8 << 20);
    const SharedPtr<IMemoryBlock> source = hostTable(TestSupport::testTable<float>(64));
    KeepAlive keepAlive;
    // Returns the array of the upload, or a null array when no destination came back.
    const auto upload = [&](const std::vector<size_t>& dims) {
        SharedPtr<IMemoryBlock> destination;
        const Result uploaded = device.upload(*m_queue, source, destination, dims, keepAlive);
        EXPECT_TRUE(uploaded.isSuccess()) << uploaded.getMessage();
        EXPECT_CUDA_OK(cudaStreamSynchronize(stream()));
        return destination ? textureHandlesOf(destination).array : cudaArray_t{};
    };
    // Same bytes and width (4 floats), other rows and slices, or another number of dims.
    const cudaArray_t first = upload({4, 2, 8});
    const cudaArray_t transposed = upload({4, 8, 2});
    const cudaArray_t plane = upload({4, 16});
    // All three shapes hold the same 64 floats with width 4, yet each gets its own array.
    EXPECT_NE(transposed, first);
    EXPECT_NE(plane, first);
    EXPECT_NE(plane, transposed);
    // Repeating a shape returns the array that shape got before.
    EXPECT_EQ(upload({4, 2, 8}), first);
    EXPECT_EQ(upload({4, 16}), plane);
}

#if defined(CUDACPU_STANDIN)
TEST_F(CudaTextureLutDeviceTest, WithoutACacheEveryUploadMakesABlockAndReleasedOnesAreFreed)
{
    CudaTextureLutDevice<float> device(0, 0);
    const SharedPtr<IMemoryBlock> source = hostTable(TestSupport::testTable<float>(8));
    const size_t live = cudacpu::testing::liveAllocations(0);
    KeepAlive keepAlive;
    SharedPtr<IMemoryBlock> first;
    // With 0 as the second argument, two equal uploads get two arrays and two new allocations.
    ASSERT_TRUE(device.upload(*m_queue, source, first, {4, 2}, keepAlive).isSuccess());
    SharedPtr<IMemoryBlock> second;
    ASSERT_TRUE(device.upload(*m_queue, source, second, {4, 2}, keepAlive).isSuccess());
    EXPECT_NE(textureHandlesOf(first).array, textureHandlesOf(second).array);
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live + 2);
    // The stream is synchronized before the blocks are dropped, so their copies have finished;
    // afterwards the count is back where it started.
    ASSERT_CUDA_OK(cudaStreamSynchronize(stream()));
    first.reset();
    second.reset();
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live);
}

TEST_F(CudaTextureLutDeviceTest, FailedUploadsLeakNothingAndKeepTheDestination)
{
    // Expected messages end with the runtime's own error strings, taken from cudaGetErrorString.
    const std::string outOfMemory = cudaGetErrorString(cudaErrorMemoryAllocation);
    const std::string invalid = cudaGetErrorString(cudaErrorInvalidValue);
    struct Case {
        const char* function;
        cudaError_t error;
        std::vector<size_t> dims;
        std::string message;
    };
    // 1D tables fail through cudaMalloc, cudaCreateTextureObject or cudaMemcpyAsync, 2D ones
    // through the array and 2D copy calls, 3D ones through the 3D calls.
    const Case cases[] = {
        {"cudaMalloc", cudaErrorMemoryAllocation, {8}, "Error on cudaMalloc for LUT: " + outOfMemory},
        {"cudaCreateTextureObject", cudaErrorInvalidValue, {8}, "Error on cudaCreateTextureObject 1D: " + invalid},
        {"cudaMemcpyAsync", cudaErrorInvalidValue, {8}, "Error on cudaMemcpyAsync: " + invalid},
        {"cudaMallocArray", cudaErrorMemoryAllocation, {4, 2}, "Error on cudaMallocArray: " + outOfMemory},
        {"cudaCreateTextureObject", cudaErrorInvalidValue, {4, 2}, "Error on cudaCreateTextureObject 2D: " + invalid},
        {"cudaMemcpy2DToArrayAsync", cudaErrorInvalidValue, {4, 2}, "Error on cudaMemcpy2DToArrayAsync: " + invalid},
        {"cudaMalloc3DArray", cudaErrorMemoryAllocation, {2, 2, 2}, "Error on cudaMallocArray: " + outOfMemory},
        {"cudaCreateTextureObject",
         cudaErrorInvalidValue,
         {2, 2, 2},
         "Error on cudaCreateTextureObject 3D: " + invalid},
        {"cudaMemcpy3DAsync", cudaErrorInvalidValue, {2, 2, 2}, "Error on cudaMemcpy3DAsync: " + invalid},
    };
    CudaTextureLutDevice<float> device(0, 0);
    const SharedPtr<IMemoryBlock> source = hostTable(TestSupport::testTable<float>(8));
    const SharedPtr<IMemoryBlock> previous = hostTable(std::vector<float>{1.0f});
    const size_t live = cudacpu::testing::liveAllocations(0);
    for (const Case& c : cases) {
        SharedPtr<IMemoryBlock> destination = previous;
        KeepAlive keepAlive;
        cudacpu::testing::failNextCall(c.function, c.error);
        const Result failed = device.upload(*m_queue, source, destination, c.dims, keepAlive);
        // Runtime failures are code 1, unlike the code 5 refusals, and anything allocated before
        // the failure is freed, so the count returns to live each time.
        EXPECT_EQ(failed.getCode(), 1) << c.function;
        EXPECT_EQ(failed.getMessage(), c.message);
        EXPECT_EQ(destination.get(), previous.get()) << c.function;
        EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread: " << c.function;
        EXPECT_EQ(cudacpu::testing::liveAllocations(0), live) << c.function << " " << c.dims.size();
    }
}

TEST_F(CudaTextureLutDeviceTest, TheCopyRunsOnTheLutsDeviceAndLeavesTheCurrentOne)
{
    // Two devices are made available; the table and its queue live on device 1 while device 0
    // stays current.
    cudacpu::testing::setDeviceCount(2);
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> second(new CudaComputeDevice(1));
    SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> queue;
    ASSERT_TRUE(second->createCommandQueueProvider(queue).isSuccess());
    CudaTextureLutDevice<short> device(1, 0);
    const SharedPtr<IMemoryBlock> source = hostTable(TestSupport::testTable<short>(6));
    SharedPtr<IMemoryBlock> destination;
    KeepAlive keepAlive;
    ASSERT_TRUE(device.upload(*queue, source, destination, {3, 2}, keepAlive).isSuccess());
    // The upload leaves device 0 current, and its one allocation is counted on device 1.
    EXPECT_EQ(TestSupport::currentDevice(), 0);
    EXPECT_EQ(cudacpu::testing::liveAllocations(1), 1u);
    ASSERT_CUDA_OK(cudaStreamSynchronize(asCudaCommandQueueProvider(queue.get())->getStream()));
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
