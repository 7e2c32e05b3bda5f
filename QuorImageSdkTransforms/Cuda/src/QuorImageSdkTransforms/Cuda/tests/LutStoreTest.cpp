// The per-table upload helper of the renderers on the CUDA LUT devices: binding, uploads and
// what the frames keep alive.
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "CudaPlatformTestSupport.h"
#include "LutTestSupport.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"

#include <cstring>
#include <memory>
#include <vector>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using KeepAlive = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;

using Common::LutStore;
using TestSupport::Failure;
using TestSupport::thrownFailure;

class LutStoreTest : public TestSupport::LutDeviceTest {
protected:
    void SetUp() override
    {
        // The base SetUp may skip the test; returning early leaves the members unset.
        TestSupport::LutDeviceTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Uses a buffer LUT device on the fixture's queue, device 0. Its host allocator supplies
        // the staging memory for store().
        m_bufferDevice = std::make_shared<CudaBufferLutDevice>(*m_queue, 0);
        m_staging = m_bufferDevice->getHostAllocator();
    }

    // The floats a buffer store's device data holds, once the queue is done.
    std::vector<float> deviceFloats(const void* data, size_t count)
    {
        // Uploads are asynchronous on the queue, so it is synchronized before the device copy is
        // read.
        EXPECT_CUDA_OK(cudaStreamSynchronize(stream()));
        std::vector<float> values(count);
        EXPECT_CUDA_OK(cudaMemcpy(values.data(), data, count * sizeof(float), cudaMemcpyDeviceToHost));
        return values;
    }

    std::shared_ptr<CudaBufferLutDevice> m_bufferDevice;
    IMemoryAllocator* m_staging = nullptr;
};

TEST_F(LutStoreTest, ABoundStoreCanOnlyBeUnboundBeforeItIsBoundAgain)
{
    LutStore<float> store;
    // Rebinding while bound throws code 1. setUp(nullptr) unbinds.
    store.setUp(m_bufferDevice);
    EXPECT_EQ(thrownFailure([&] { store.setUp(std::make_shared<CudaBufferLutDevice>(*m_queue, 0)); }),
              (Failure{1, "LutStore already set up."}));
    store.setUp(nullptr);
    KeepAlive keepAlive;
    // Unbound and bound-but-empty stores both throw code 8, with different messages, and neither
    // adds to keepAlive.
    EXPECT_EQ(thrownFailure([&] { store.getDeviceData(*m_queue, keepAlive); }),
              (Failure{8, "LutStore is not set up."}));
    store.setUp(m_bufferDevice);
    EXPECT_EQ(thrownFailure([&] { store.getDeviceData(*m_queue, keepAlive); }),
              (Failure{8, "LutStore holds no data."}));
    EXPECT_TRUE(keepAlive.empty());
}

// One store per configuration; every frame gets the device address, the first uploads.
TEST_F(LutStoreTest, AStoredTableIsUploadedOnceAndPublishedOnEveryFrame)
{
    LutStore<float> store;
    store.setUp(m_bufferDevice);
    // store() copies the table into staging memory; the upload waits for the next getDeviceData.
    store.store(TestSupport::testTable<float>(6), {}, m_staging);
    EXPECT_EQ(store.getDims(), std::vector<size_t>{6});
    // A second table cannot replace one that no frame has taken yet.
    EXPECT_EQ(thrownFailure([&] { store.store(std::vector<float>(6, 9.0f), {}, m_staging); }),
              (Failure{1, "No one got last data"}));

    KeepAlive firstFrame;
    void* const address = store.getDeviceData(*m_queue, firstFrame);
    // The copy's future, the host block and the device block.
    ASSERT_EQ(firstFrame.size(), 3u);
    EXPECT_EQ(deviceFloats(address, 6), TestSupport::testTable<float>(6));

    KeepAlive secondFrame;
    EXPECT_EQ(store.getDeviceData(*m_queue, secondFrame), address);
    // Later frames keep only the device block, element 2 of the first frame's list.
    EXPECT_EQ(secondFrame.size(), 1u);
    EXPECT_EQ(secondFrame[0].get(), firstFrame[2].get());
}

TEST_F(LutStoreTest, TablesAreStoredWithTheirDims)
{
    LutStore<float> store;
    store.setUp(m_bufferDevice);
    KeepAlive keepAlive;

    std::vector<size_t> dims{2, 3};
    // The dims vector is moved into the store, leaving the caller's vector empty.
    store.store(TestSupport::testTable<float>(6), std::move(dims), m_staging);
    EXPECT_TRUE(dims.empty());
    EXPECT_EQ(store.getDims(), (std::vector<size_t>{2, 3}));
    EXPECT_EQ(deviceFloats(store.getDeviceData(*m_queue, keepAlive), 6), TestSupport::testTable<float>(6));

    const float one = 42.0f;
    // The pointer overload stores a single element with empty dims.
    store.store(&one, {}, m_staging);
    EXPECT_EQ(deviceFloats(store.getDeviceData(*m_queue, keepAlive), 1), std::vector<float>{42.0f});

    std::vector<std::vector<float>> rows(3, std::vector<float>(1024));
    for (size_t row = 0; row < 3; ++row) {
        for (size_t i = 0; i < 1024; ++i) {
            rows[row][i] = static_cast<float>(row * 1024 + i);
        }
    }
    // Rows are concatenated in order, and dims are {row length, row count}. Value i at position i
    // proves the order.
    store.storeRows(rows, m_staging);
    EXPECT_EQ(store.getDims(), (std::vector<size_t>{1024, 3}));
    const std::vector<float> uploaded = deviceFloats(store.getDeviceData(*m_queue, keepAlive), 3 * 1024);
    for (size_t i = 0; i < uploaded.size(); ++i) {
        ASSERT_EQ(uploaded[i], static_cast<float>(i)) << i;
    }
}

#if defined(CUDACPU_STANDIN)
// The frame that uploads keeps the host and the device block; later frames the device block.
TEST_F(LutStoreTest, FramesKeepTheUploadAliveAfterTheStoreMovesOn)
{
    // Baseline count of live allocations on device 0.
    const size_t live = cudacpu::testing::liveAllocations(0);
    KeepAlive firstFrame;
    KeepAlive secondFrame;
    {
        LutStore<float> store;
        store.setUp(m_bufferDevice);
        store.store(TestSupport::testTable<float>(8), {}, m_staging);
        store.getDeviceData(*m_queue, firstFrame);
        store.getDeviceData(*m_queue, secondFrame);
        // Storing again is allowed because the first table was already taken by a frame.
        store.store(TestSupport::testTable<float>(8), {}, m_staging);
        store.getDeviceData(*m_queue, secondFrame);
    }
    // The first table's host and device blocks, the second's, both held by the frames only.
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live + 4);
    // Clearing the first frame frees only the first table's host block, because its device block
    // is still held by the second frame.
    firstFrame.clear();
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live + 3);
    secondFrame.clear();
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live);
}

TEST_F(LutStoreTest, FailuresLeaveTheStoreAsItWas)
{
    LutStore<float> store;
    store.setUp(m_bufferDevice);
    store.store(TestSupport::testTable<float>(4), {}, m_staging);
    KeepAlive keepAlive;
    // The failed copy throws code 1, adds nothing to keepAlive and leaves the table pending.
    cudacpu::testing::failNextCall("cudaMemcpyAsync", cudaErrorInvalidValue);
    EXPECT_EQ(thrownFailure([&] { store.getDeviceData(*m_queue, keepAlive); }).code, 1);
    EXPECT_TRUE(keepAlive.empty());
    // Still pending: the next frame uploads it.
    void* const address = store.getDeviceData(*m_queue, keepAlive);
    EXPECT_EQ(deviceFloats(address, 4), TestSupport::testTable<float>(4));

    // A failed host allocation in store() throws code 11 and keeps the old dims and the uploaded
    // table.
    cudacpu::testing::failNextCall("cudaHostAlloc", cudaErrorMemoryAllocation);
    EXPECT_EQ(thrownFailure([&] { store.store(std::vector<float>(9), {}, m_staging); }).code, 11);
    EXPECT_EQ(store.getDims(), std::vector<size_t>{4});
    keepAlive.clear();
    // The earlier table is still served at the same address, with only its device block kept
    // alive.
    EXPECT_EQ(store.getDeviceData(*m_queue, keepAlive), address);
    EXPECT_EQ(keepAlive.size(), 1u);
}

// A texture store hands out the table's TextureHandles, whose texture samples the values.
TEST_F(LutStoreTest, ATextureStoreGivesTheTexture)
{
    LutStore<float4> store;
    store.setUp(std::make_shared<CudaTextureLutDevice<float4>>(0, 0));
    const std::vector<float4> cube = TestSupport::testTable<float4>(27);
    // A 3x3x3 cube of float4, stored with x as the fastest-varying index.
    store.store(cube, {3, 3, 3}, m_staging);
    KeepAlive keepAlive;
    const auto* handles = static_cast<const TextureHandles*>(store.getDeviceData(*m_queue, keepAlive));
    // The frame keeps 2 objects for a texture upload.
    EXPECT_EQ(keepAlive.size(), 2u);
    ASSERT_CUDA_OK(cudaStreamSynchronize(stream()));
    // Texel centres sit at half coordinates, so (1.5, 2.5, 0.5) is texel x=1, y=2, z=0, or index
    // 0*9 + 2*3 + 1 = 7.
    const float4 sampled = tex3D<float4>(handles->texture, 1.5f, 2.5f, 0.5f);
    const float4 expected = cube[2 * 3 + 1];
    // memcmp compares all four components bit for bit.
    EXPECT_EQ(std::memcmp(&sampled, &expected, sizeof(float4)), 0);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
