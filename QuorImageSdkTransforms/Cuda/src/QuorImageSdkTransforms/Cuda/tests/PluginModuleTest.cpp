// The built plug-in module, loaded by the SDK as a host loads it. Its CUDA runtime is its own
// (under the stand-in, a hidden copy), so the tests set its device table through the stand-in's
// start-up variable CUDACPU_DEVICE_COUNT before the module is loaded.
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::cudaPlatformId;

// Sets an environment variable for its lifetime.
class ScopedEnvironment {
public:
    // Only the pointer is kept, so name must outlive the object; a string literal does. The third
    // setenv argument overwrites any existing value.
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        setenv(name, value, 1);
    }
    // The variable is removed, not restored to a previous value.
    ~ScopedEnvironment() { unsetenv(m_name); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
};

Result loadModule(TestSupport::CapturingLogger& logger)
{
    // QIST_PLUGIN_MODULE is the path of the built module, given as a macro.
    const char* paths[] = {QIST_PLUGIN_MODULE};
    return QuorImageSdk::initialize(paths, 1, SharedPtr<QuorImageSdk::ILogger>(&logger));
}

// Counts the lines that contain part anywhere in their text.
size_t countLines(const std::vector<TestSupport::LoggedLine>& lines, const std::string& part)
{
    size_t count = 0;
    for (const TestSupport::LoggedLine& line : lines) {
        count += line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(PluginModule, WithoutCudaTheModuleRefusesAndTheHostReportsAnIncompatiblePlatform)
{
#if defined(CUDACPU_STANDIN)
    // The device count is set to 0 before loading, so the module's runtime sees no device.
    ScopedEnvironment noDevice("CUDACPU_DEVICE_COUNT", "0");
#else
    int count = 0;
    // With the real runtime, the test can only run on a machine without a device.
    if (cudaGetDeviceCount(&count) == cudaSuccess) {
        GTEST_SKIP() << "this machine has a CUDA device";
    }
#endif
    TestSupport::CapturingLogger logger;
    const Result loading = loadModule(logger);
    // Loading reports code 9 when the platform is incompatible.
    EXPECT_EQ(loading.getCode(), 9) << loading.getMessage();

    const auto lines = logger.lines();
    size_t warnings = 0;
    for (const TestSupport::LoggedLine& line : lines) {
        if (line.text == "Cuda platform not supported") {
            // The warning must be logged at level 2, exactly once, with its text as is.
            EXPECT_EQ(line.level, 2);
            ++warnings;
        }
    }
    EXPECT_EQ(warnings, 1u) << "logged directly, without the prefix";
    EXPECT_EQ(countLines(lines, "Platform incompatible."), 1u);
    // Nothing stays registered: no CUDA platform and no transforms.
    EXPECT_FALSE(QuorImageSdk::getComputeDeviceManager().supportsPlatform(cudaPlatformId()));
    EXPECT_EQ(QuorImageSdk::getHost().getTransformCount(), 0u);
    QuorImageSdk::uninitialize();
}

#if defined(CUDACPU_STANDIN)
TEST(PluginModule, WithTwoDevicesTheModuleRegistersTheCudaPlatformAndTakesItBack)
{
    ScopedEnvironment twoDevices("CUDACPU_DEVICE_COUNT", "2");
    TestSupport::CapturingLogger logger;
    const Result loading = loadModule(logger);
    ASSERT_TRUE(loading.isSuccess()) << loading.getMessage();
    QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
    EXPECT_TRUE(manager.supportsPlatform(cudaPlatformId()));
    // The manager reports both devices, and index 1 has info.
    EXPECT_EQ(manager.getDeviceCount(cudaPlatformId()), 2u);
    QuorImageSdk::Platform::DeviceInfo info{};
    EXPECT_TRUE(manager.getDeviceInfo(cudaPlatformId(), 1, info).isSuccess());
    // No transform has its factory yet.
    EXPECT_EQ(QuorImageSdk::getHost().getTransformCount(), 0u);
    QuorImageSdk::uninitialize();
    // Uninitialize unregisters the manager and logs it once, naming the platform id.
    EXPECT_EQ(
        countLines(logger.lines(), "Unregistered device manager for platform 'fa7d96e2-6d19-11ea-bc55-0242ac130003'"),
        1u);
}
#endif

} // namespace
