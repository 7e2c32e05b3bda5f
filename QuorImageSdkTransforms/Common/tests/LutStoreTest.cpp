// What the per-table upload helper of the renderers checks and stages itself, on a LUT device
// that hands on the staged host block: tables that do not match their dims, and a table staged
// over one that was never uploaded.
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "HostLutStores.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/tests/ThrownResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace QuorImageSdkTransforms::Common {
namespace {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryAllocator;
using KeepAlive = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;

using TestSupport::Failure;
using TestSupport::thrownFailure;

class LutStoreTest : public ::testing::Test {
protected:
    LutStoreTest()
    {
        SharedPtr<QuorImageSdk::Platform::IComputeDevice> cpu(new QuorImageSdk::Platform::Cpu::CpuComputeDevice());
        EXPECT_TRUE(cpu->createCommandQueueProvider(m_queue).isSuccess());
        EXPECT_TRUE(cpu->createMemoryAllocator(0, m_hostMemory).isSuccess());
        m_staging = m_hostMemory.get();
    }

    // The floats a store's data holds: the device hands on the staged host block itself.
    static std::vector<float> deviceFloats(const void* data, size_t count)
    {
        const auto* values = static_cast<const float*>(data);
        return std::vector<float>(values, values + count);
    }

    // The device the stores are bound to: its buffers are the staged host blocks.
    std::shared_ptr<TestSupport::HostLutDevice> m_bufferDevice = std::make_shared<TestSupport::HostLutDevice>();
    SharedPtr<ICommandQueueProvider> m_queue;
    SharedPtr<IMemoryAllocator> m_hostMemory;
    IMemoryAllocator* m_staging = nullptr;
};

TEST_F(LutStoreTest, TablesThatDoNotMatchTheirDimsAreRefused)
{
    LutStore<float> store;
    store.setUp(m_bufferDevice);
    const std::vector<float> five(5, 1.0f);
    struct Case {
        const char* name;
        std::function<void()> call;
        Failure failure;
    };
    const Case cases[] = {
        {"table shorter than its dims",
         [&] {
             store.store(five, {3, 2}, m_staging);
         },
         {5, "The table is shorter than its dims: 5 < 6"}},
        {"dims that overflow",
         [&] {
             store.store(five, {SIZE_MAX, 2}, m_staging);
         },
         {5, "LUT dims are too large"}},
        {"no rows", [&] { store.storeRows({}, m_staging); }, {5, "No rows to store"}},
        {"rows of unequal length",
         [&] {
             store.storeRows({{1.0f, 2.0f}, {3.0f}}, m_staging);
         },
         {5, "Rows of unequal length: 1 != 2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownFailure(c.call), c.failure) << c.name;
    }
    // Nothing was stored.
    KeepAlive keepAlive;
    EXPECT_EQ(thrownFailure([&] { store.getDeviceData(*m_queue, keepAlive); }).code, 8);
}

// A frame that failed after its store left the table pending: a plain store is refused, staging
// drops the stale table and the next frame uploads the new one.
TEST_F(LutStoreTest, StagingReplacesATableThatWasNeverUploaded)
{
    LutStore<float> store;
    store.setUp(m_bufferDevice);
    store.store(std::vector<float>{1.0f, 2.0f}, {}, m_staging);
    EXPECT_EQ(thrownFailure([&] { store.store(std::vector<float>{3.0f}, {}, m_staging); }).message,
              "No one got last data");

    stageTable(store, std::vector<float>{5.0f, 6.0f, 7.0f}, std::vector<size_t>{}, m_staging);
    EXPECT_EQ(store.getDevice(), m_bufferDevice);
    KeepAlive keepAlive;
    const void* address = store.getDeviceData(*m_queue, keepAlive);
    EXPECT_EQ(deviceFloats(address, 3), (std::vector<float>{5.0f, 6.0f, 7.0f}));
    EXPECT_FALSE(store.hasPendingTable());

    // Without a pending table staging is a plain store.
    stageTable(store, std::vector<float>{8.0f}, std::vector<size_t>{}, m_staging);
    EXPECT_EQ(deviceFloats(store.getDeviceData(*m_queue, keepAlive), 1), std::vector<float>{8.0f});
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
