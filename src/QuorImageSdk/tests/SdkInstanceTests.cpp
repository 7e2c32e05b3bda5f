#include "PluginFixtureFolder.h"
#include "PluginTestDoubles.h"
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/Threading/detail/HardwareThreads.h"
#include "ThrownResult.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdk {
namespace {

using Platform::cpuPlatformId;
using Platform::cudaPlatformId;
using Platform::metalPlatformId;
using TestSupport::thrownResult;

// A logger that shows when the SDK lets go of it.
class TrackedLogger final : public ILogger {
public:
    void destroy() override { released = true; }
    void log(int32_t, const char*, const char*, int32_t) override {}
    bool released = false;
};

// A queue that claims the Metal platform without being a Metal queue.
class FakeMetalQueue final : public Platform::ICommandQueueProvider {
public:
    void destroy() override {}
    const Types::UUID& getPlatformId() const override { return metalPlatformId(); }
};

TEST(SdkInstance, BringUpsNestAndTheLastShutDownTearsDown)
{
    TrackedLogger first;
    TrackedLogger nested;
    TestSupport::PluginFixtureFolder folder;
    const std::string module = folder.add("unknown_platform", "libunknown.9.0.1.so");
    const char* paths[] = {module.c_str()};

    ASSERT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&first)).isSuccess());
    EXPECT_EQ(getLogger(), &first);
    EXPECT_EQ(getComputeDeviceManager().getDeviceCount(cpuPlatformId()), 1u);
    auto resources = getGlobalResources();
    ASSERT_TRUE(resources);
    EXPECT_NE(resources->getCpuMemoryAllocator(), nullptr);
    ASSERT_NE(resources->getCpuCommandQueueProvider(), nullptr);
    EXPECT_EQ(resources->getCpuCommandQueueProvider()->getTaskExecutor()->getConcurrency(),
              Threading::hardwareThreadCount());
    resources.reset();

    // A nested bring-up only counts, whatever it asks for.
    EXPECT_TRUE(initialize(nullptr, 0, SharedPtr<ILogger>(&nested), folder.path().c_str()).isSuccess());
    EXPECT_TRUE(nested.released) << "a nested bring-up does not keep its logger";
    EXPECT_EQ(getLogger(), &first);

    uninitialize();
    EXPECT_TRUE(getGlobalResources());
    EXPECT_EQ(getComputeDeviceManager().getDeviceCount(cpuPlatformId()), 1u);

    uninitialize();
    EXPECT_FALSE(getGlobalResources());
    EXPECT_EQ(getLogger(), nullptr);
    EXPECT_TRUE(first.released);
    EXPECT_EQ(getComputeDeviceManager().getPlatformCount(), 0u);

    uninitialize();
    EXPECT_EQ(getComputeDeviceManager().getPlatformCount(), 0u);
}

// A bring-up whose modules cannot be loaded returns the loading failure with nothing of it left
// (no platform, resources or logger, no shut-down owed), and the next one starts afresh.
TEST(SdkInstance, ABringUpWhoseModulesFailLeavesNothing)
{
    TrackedLogger logger;
    const Types::UUID platforms[] = {cudaPlatformId()};
    TestSupport::PluginFixtureFolder folder;

    EXPECT_EQ(initialize(platforms, 1, SharedPtr<ILogger>(&logger), folder.path().c_str()),
              Result(8, "Some requested platforms could not be loaded. See log for details."));
    EXPECT_EQ(getLogger(), nullptr);
    EXPECT_TRUE(logger.released);
    EXPECT_FALSE(getGlobalResources());
    EXPECT_EQ(getComputeDeviceManager().getPlatformCount(), 0u);
    EXPECT_EQ(getHost().getTransformCount(), 0u);

    const std::string module = folder.add("unknown_platform", "libunknown.9.0.1.so");
    const char* paths[] = {module.c_str()};
    TrackedLogger second;
    ASSERT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&second)).isSuccess());
    EXPECT_EQ(getComputeDeviceManager().getPlatformCount(), 2u);
    uninitialize();
    EXPECT_EQ(getComputeDeviceManager().getPlatformCount(), 0u);
}

TEST(SdkInstance, PinnedHostAllocatorRefusals)
{
    TestSupport::PluginFixtureFolder folder;
    const std::string module = folder.add("unknown_platform", "libunknown.9.0.1.so");
    const char* paths[] = {module.c_str()};
    TrackedLogger logger;
    ASSERT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&logger)).isSuccess());
    auto resources = getGlobalResources();
    ASSERT_TRUE(resources);

    FakeMetalQueue metal;
    EXPECT_EQ(thrownResult([&] { resources->getPinnedHostMemoryAllocator(metal); }),
              Result(8, "ICommandQueueProvider must be of Metal type."));
    EXPECT_EQ(thrownResult([&] { resources->getPinnedHostMemoryAllocator(*resources->getCpuCommandQueueProvider()); }),
              Result(1, "CpuComputeDevice doesn't provide PinnedHostMemoryAllocator."));
    resources.reset();
    uninitialize();
}

TEST(SdkInstance, PathFormLoadsTheModulesAndShutDownUnloadsThem)
{
    TestSupport::PluginFixtureFolder folder;
    const std::string module = folder.add("unknown_platform", "libunknown.9.0.1.so");
    const char* paths[] = {module.c_str()};
    TrackedLogger logger;

    EXPECT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&logger)).isSuccess());
    auto& manager = getComputeDeviceManager();
    ASSERT_EQ(manager.getPlatformCount(), 2u);
    EXPECT_EQ(manager.getPlatformId(0), cpuPlatformId());
    EXPECT_EQ(manager.getPlatformId(1), Types::UUID(TestSupport::kUnknownPlatformId));
    EXPECT_EQ(getHost().getTransformCount(), 2u);

    uninitialize();
    EXPECT_EQ(manager.getPlatformCount(), 0u);
    EXPECT_EQ(getHost().getTransformCount(), 0u);
    EXPECT_EQ(folder.trace().back(), "unknown_platform uninitialize");
}

TEST(SdkInstance, FailedBringUpIsUndoneSoTheNextOneStartsAfresh)
{
    // A CPU manager already in place makes the SDK's own registration fail, which fails the bring-up.
    TestSupport::StubDeviceManager brokenCpu(cpuPlatformId());
    ASSERT_TRUE(getHost().registerComputeDeviceManager(&brokenCpu).isSuccess());
    TrackedLogger logger;

    EXPECT_EQ(initialize(nullptr, 0, SharedPtr<ILogger>(&logger), "/nonexistent"),
              Result(8, "PluginHost has already registered device manager for platform "
                        "'6a4378d6-6ed5-11ea-bc55-0242ac130003'."));
    EXPECT_EQ(getLogger(), nullptr);
    EXPECT_TRUE(logger.released);
    EXPECT_FALSE(getGlobalResources());
    // Only what the bring-up registered is withdrawn, and no shut-down is owed.
    uninitialize();
    ASSERT_EQ(getComputeDeviceManager().getPlatformCount(), 1u);
    EXPECT_EQ(getComputeDeviceManager().getDeviceCount(cpuPlatformId()), 2u) << "still the stub";

    ASSERT_TRUE(getHost().unregisterComputeDeviceManager(cpuPlatformId()).isSuccess());
    TestSupport::PluginFixtureFolder folder;
    const std::string module = folder.add("unknown_platform", "libunknown.9.0.1.so");
    const char* paths[] = {module.c_str()};
    TrackedLogger second;
    ASSERT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&second)).isSuccess());
    EXPECT_EQ(getLogger(), &second);
    EXPECT_TRUE(getGlobalResources());
    EXPECT_EQ(getComputeDeviceManager().getDeviceCount(cpuPlatformId()), 1u);
    uninitialize();
    EXPECT_FALSE(getGlobalResources());
}

} // namespace
} // namespace QuorImageSdk
