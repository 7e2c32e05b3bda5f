// The CUDA device manager: its one platform, devices and device descriptions.
#include "QuorImageSdkTransforms/Cuda/CudaComputeDeviceManager.h"
#include "CudaPlatformTestSupport.h"

#include <cstring>
#include <stdexcept>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::cpuPlatformId;
using QuorImageSdk::Platform::cudaPlatformId;
using QuorImageSdk::Platform::DeviceInfo;
using QuorImageSdk::Platform::IComputeDevice;

using CudaComputeDeviceManagerTest = GpuTest;

TEST_F(CudaComputeDeviceManagerTest, ServesTheCudaPlatformOnly)
{
    CudaComputeDeviceManager manager;
    int count = 0;
    ASSERT_CUDA_OK(cudaGetDeviceCount(&count));
    EXPECT_EQ(manager.getPlatformCount(), 1u);
    EXPECT_EQ(manager.getPlatformId(0), QuorImageSdk::Types::UUID("fa7d96e2-6d19-11ea-bc55-0242ac130003"));
    EXPECT_EQ(&manager.getPlatformId(1), &manager.getPlatformId(7));
    EXPECT_EQ(manager.getPlatformId(1), QuorImageSdk::Types::UUID());
    EXPECT_TRUE(manager.supportsPlatform(cudaPlatformId()));
    EXPECT_FALSE(manager.supportsPlatform(cpuPlatformId()));
    EXPECT_EQ(manager.getDeviceCount(cudaPlatformId()), static_cast<size_t>(count));
    EXPECT_EQ(manager.getDeviceCount(cpuPlatformId()), 0u);
    EXPECT_EQ(manager.getInterfaceId(), QuorImageSdk::defaultInterfaceId());
}

// Checks that the platform test runs before the index test. Each bad case makes both createDevice
// and getDeviceInfo fail with code 7 and leaves their outputs untouched.
TEST_F(CudaComputeDeviceManagerTest, RefusesOtherPlatformsBeforeBadIndices)
{
    CudaComputeDeviceManager manager;
    const size_t count = manager.getDeviceCount(cudaPlatformId());
    struct Case {
        const char* name;
        const QuorImageSdk::Types::UUID& platform;
        size_t index;
        const char* message;
    };
    // The CPU case uses index 0, which is valid on CUDA, so only the platform check can reject it.
    // An index equal to the count is one past the last device. static_cast<size_t>(-1) wraps to
    // SIZE_MAX.
    const Case cases[] = {
        {"cpu platform, valid index", cpuPlatformId(), 0, "Platform not supported, only Cuda"},
        {"index equal to the count", cudaPlatformId(), count, "Invalid deviceIndex"},
        {"index -1", cudaPlatformId(), static_cast<size_t>(-1), "Invalid deviceIndex"},
    };
    for (const Case& c : cases) {
        SharedPtr<IComputeDevice> device;
        const Result created = manager.createDevice(c.platform, c.index, device);
        // Platform and index refusals share code 7, so only the message tells them apart.
        EXPECT_EQ(created.getCode(), 7) << c.name;
        EXPECT_STREQ(created.getMessage(), c.message) << c.name;
        EXPECT_FALSE(device) << c.name;
        DeviceInfo info{};
        // The sentinel 77 shows whether a refused getDeviceInfo wrote any part of the info.
        info.clockMHz = 77;
        const Result described = manager.getDeviceInfo(c.platform, c.index, info);
        EXPECT_EQ(described.getCode(), 7) << c.name;
        EXPECT_STREQ(described.getMessage(), c.message) << c.name;
        EXPECT_EQ(info.clockMHz, 77u) << c.name;
    }
    SharedPtr<IComputeDevice> device;
    // This is refused with code 10 even when the platform is CUDA, so the null context and index 0
    // are never looked at.
    const Result external = manager.createDeviceFromExternalContext(cudaPlatformId(), nullptr, 0, device);
    EXPECT_EQ(external.getCode(), 10);
    EXPECT_STREQ(external.getMessage(),
                 "CudaComputeDeviceManager does not support creating devices from external context.");
}

// Counts destructions of the device an out-parameter held before.
class DestroyedFlag final : public IComputeDevice {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive this object.
    explicit DestroyedFlag(bool& destroyed)
        : m_destroyed(destroyed)
    {
    }
    // The destructor is private, so destroy() is the only way this object goes away. Setting the
    // flag before delete this records that the previous holder released it.
    void destroy() override
    {
        m_destroyed = true;
        delete this;
    }
    // This and the remaining overrides do nothing: each returns null, an empty name or a default
    // Result. The test only watches for destruction.
    void* forwardQuery(QuorImageSdk::Platform::IForwardedQuery&) override { return nullptr; }
    Result enqueueMemoryTransfer(QuorImageSdk::Platform::ICommandQueueProvider&,
                                 SharedPtr<const QuorImageSdk::Platform::IMemoryBlock>,
                                 SharedPtr<QuorImageSdk::Platform::IMemoryBlock>,
                                 SharedPtr<QuorImageSdk::Platform::ITaskFuture>&) override
    {
        return {};
    }
    Result enqueueMemoryTransfer2D(QuorImageSdk::Platform::ICommandQueueProvider&,
                                   SharedPtr<const QuorImageSdk::Platform::IMemoryBlock>,
                                   SharedPtr<QuorImageSdk::Platform::IMemoryBlock>, size_t, size_t, size_t, size_t,
                                   size_t, size_t, size_t, size_t,
                                   SharedPtr<QuorImageSdk::Platform::ITaskFuture>&) override
    {
        return {};
    }
    Result enqueueFillBuffer(QuorImageSdk::Platform::ICommandQueueProvider&,
                             SharedPtr<QuorImageSdk::Platform::IMemoryBlock>, uint8_t,
                             SharedPtr<QuorImageSdk::Platform::ITaskFuture>&) override
    {
        return {};
    }
    // Reports the CPU platform so the test can tell this object apart from the CUDA device that
    // replaces it.
    const QuorImageSdk::Types::UUID& getPlatformId() const override { return cpuPlatformId(); }
    const char* getName() const override { return ""; }
    Result createCommandQueueProvider(SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider>&) override { return {}; }
    Result createMemoryAllocator(size_t, SharedPtr<QuorImageSdk::Platform::IMemoryAllocator>&) override { return {}; }
    Result createPinnedHostMemoryAllocator(size_t, SharedPtr<QuorImageSdk::Platform::IMemoryAllocator>&) override
    {
        return {};
    }

private:
    // A private destructor makes direct delete or stack use fail to compile, so release must go
    // through destroy().
    ~DestroyedFlag() = default;

    bool& m_destroyed;
};

// On success, createDevice releases whatever its out-parameter held and puts the new device in its
// place.
TEST_F(CudaComputeDeviceManagerTest, CreatedDevicesReplaceWhatTheOutParameterHeld)
{
    CudaComputeDeviceManager manager;
    bool destroyed = false;
    SharedPtr<IComputeDevice> device(new DestroyedFlag(destroyed));
    ASSERT_TRUE(manager.createDevice(cudaPlatformId(), 0, device).isSuccess());
    EXPECT_TRUE(destroyed);
    // A CUDA platform id here, where the old object reported CPU, confirms that the out-parameter
    // was replaced.
    EXPECT_EQ(device->getPlatformId(), cudaPlatformId());
}

#if defined(CUDACPU_STANDIN)
// Device info comes from the device's properties, except the clock, which comes from a separate
// clock-rate value given in kHz.
TEST_F(CudaComputeDeviceManagerTest, DescribesDevicesFromTheirPropertiesAndClockAttribute)
{
    cudacpu::testing::DeviceSpec spec = cudacpu::testing::defaultDevice(0);
    // The expected name below keeps only the first 15 characters of this name, so longer names are
    // truncated to fit info.name.
    std::strcpy(spec.properties.name, "Graphics Adapter 9000 Ultra");
    spec.properties.multiProcessorCount = 46;
    // 11 << 30 is 11811160064 bytes. It must reach memoryBytes unchanged, which a 32-bit field
    // would not hold.
    spec.properties.totalGlobalMem = std::size_t{11} << 30;
    spec.properties.unifiedAddressing = 1;
    spec.properties.major = 7;
    spec.properties.minor = 5;
    // 1582000 kHz divided by 1000 gives the expected 1582 MHz.
    spec.clockRateKHz = 1582000;
    cudacpu::testing::DeviceSpec shortName = cudacpu::testing::defaultDevice(1);
    std::strcpy(shortName.properties.name, "Tiny");
    shortName.properties.unifiedAddressing = 0;
    // 999 kHz gives 0 MHz, which shows the conversion truncates rather than rounds.
    shortName.clockRateKHz = 999;
    cudacpu::testing::setDevices({spec, shortName});

    CudaComputeDeviceManager manager;
    DeviceInfo info{};
    // Filling with 0x5a means every field checked below must have been written by getDeviceInfo,
    // not left over from zero-initialization.
    std::memset(&info, 0x5a, sizeof info);
    ASSERT_TRUE(manager.getDeviceInfo(cudaPlatformId(), 0, info).isSuccess());
    EXPECT_STREQ(info.name, "Graphics Adapte");
    EXPECT_EQ(info.computeUnits, 46u);
    EXPECT_EQ(info.clockMHz, 1582u);
    EXPECT_EQ(info.memoryBytes, std::size_t{11} << 30);
    EXPECT_TRUE(info.unifiedAddressing);
    EXPECT_EQ(info.major, 7);
    EXPECT_EQ(info.minor, 5);

    std::memset(&info, 0x5a, sizeof info);
    ASSERT_TRUE(manager.getDeviceInfo(cudaPlatformId(), 1, info).isSuccess());
    EXPECT_STREQ(info.name, "Tiny");
    // After the 0x5a fill, every byte past "Tiny" must still be zero, so the name is cleared to
    // its full width and not just terminated.
    for (size_t i = 4; i < sizeof info.name; ++i) {
        EXPECT_EQ(info.name[i], '\0') << i;
    }
    EXPECT_EQ(info.clockMHz, 0u);
    EXPECT_FALSE(info.unifiedAddressing);
}

// A failed property query returns code 1 with the runtime's error string and writes one level-1
// log line naming the device. It leaves info untouched and leaves no error pending on the thread.
TEST_F(CudaComputeDeviceManagerTest, AFailedDeviceQueryIsLoggedAndCode1)
{
    TestSupport::CapturingLogger logger;
    CudaComputeDeviceManager manager;
    // failNextCall makes only the next call to the named runtime function return the given error.
    cudacpu::testing::failNextCall("cudaGetDeviceProperties", cudaErrorUnknown);
    DeviceInfo info{};
    info.clockMHz = 77;
    const Result failed = manager.getDeviceInfo(cudaPlatformId(), 0, info);
    EXPECT_EQ(failed.getCode(), 1);
    EXPECT_STREQ(failed.getMessage(), "unknown error occurred");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
    EXPECT_EQ(info.clockMHz, 77u);
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[0].text,
              "[QUOR Image SDK]cudaGetDeviceProperties failed for cuda device '0' with error: cudaErrorUnknown.");
}

// With no devices, the constructor throws runtime_error and no manager exists.
TEST_F(CudaComputeDeviceManagerTest, AMachineWithoutDevicesCannotHaveAManager)
{
    cudacpu::testing::setDeviceCount(0);
    try {
        CudaComputeDeviceManager manager;
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "CudaComputeDeviceManager: cuda error: cudaErrorNoDevice");
    }
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "thrown, so not left on the thread";
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
