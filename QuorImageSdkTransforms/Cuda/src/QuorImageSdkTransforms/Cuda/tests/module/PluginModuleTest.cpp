// The built plug-in module, loaded by the SDK as a host loads it. Its CUDA runtime is its own
// (under the stand-in, a hidden copy), so the tests set its device table through the stand-in's
// start-up variable CUDACPU_DEVICE_COUNT before the module is loaded. This program links the SDK
// alone: the module carries the image-core library, whose dataset messages may be registered
// with the process's protobuf library only once.
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/tests/CapturingLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::CapturedLine;
using TestSupport::CapturingLogger;

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::cudaPlatformId;

// Sets an environment variable for its lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        setenv(name, value, 1);
    }
    ~ScopedEnvironment() { unsetenv(m_name); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
};

Result loadModule(CapturingLogger& logger)
{
    const char* paths[] = {QIST_PLUGIN_MODULE};
    return QuorImageSdk::initialize(paths, 1, SharedPtr<QuorImageSdk::ILogger>(&logger));
}

size_t countLines(const std::vector<CapturedLine>& lines, const std::string& part)
{
    size_t count = 0;
    for (const CapturedLine& line : lines) {
        count += line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(PluginModule, WithoutCudaTheModuleRefusesAndTheHostReportsAnIncompatiblePlatform)
{
#if defined(QIST_CPU_STANDIN)
    ScopedEnvironment noDevice("CUDACPU_DEVICE_COUNT", "0");
#endif
    CapturingLogger logger;
    const Result loading = loadModule(logger);
    if (loading.isSuccess()) {
        QuorImageSdk::uninitialize();
        GTEST_SKIP() << "this machine has a CUDA device";
    }
    EXPECT_EQ(loading.getCode(), 9) << loading.getMessage();

    const auto lines = logger.lines();
    size_t warnings = 0;
    for (const CapturedLine& line : lines) {
        if (line.text == "Cuda platform not supported") {
            EXPECT_EQ(line.level, 2);
            ++warnings;
        }
    }
    EXPECT_EQ(warnings, 1u) << "logged directly, without the prefix";
    EXPECT_EQ(countLines(lines, "Platform incompatible."), 1u);
    EXPECT_FALSE(QuorImageSdk::getComputeDeviceManager().supportsPlatform(cudaPlatformId()));
    EXPECT_EQ(QuorImageSdk::getHost().getTransformCount(), 0u);
    QuorImageSdk::uninitialize();
}

#if defined(QIST_CPU_STANDIN)
// The module's eleven transforms in the order it registers them.
const char* const kTransformOrder[] = {
    "d1941b1a-1373-11eb-adc1-0242ac120002", // AfaScaler
    "884c5ba5-1374-11eb-adc1-0242ac120002", // BufferConversion
    "68676518-1374-11eb-adc1-0242ac120002", // BufferScaler
    "19dafec0-1374-11eb-adc1-0242ac120002", // Debayer
    "1d8e82f8-1374-11eb-adc1-0242ac120002", // Denoise
    "23e42716-1374-11eb-adc1-0242ac120002", // ImageInput
    "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce", // LuMa3d
    "2da91e32-1374-11eb-adc1-0242ac120002", // LuMaTaLu
    "32c584aa-1374-11eb-adc1-0242ac120002", // PrepDebayer
    "3e4f3744-1374-11eb-adc1-0242ac120002", // UserDeadPixel
    "446f5638-9ff4-478e-b15f-d1e6299b6530", // QuorcoreReconstruction
};

// The position of a listed transform in the registration order; -1 for a stranger.
int orderOf(const QuorImageSdk::Types::UUID& id)
{
    std::ostringstream text;
    text << id;
    const auto found = std::find(std::begin(kTransformOrder), std::end(kTransformOrder), text.str());
    return found == std::end(kTransformOrder) ? -1 : static_cast<int>(found - std::begin(kTransformOrder));
}

TEST(PluginModule, WithTwoDevicesTheModuleRegistersTheCudaPlatformAndTakesItBack)
{
    ScopedEnvironment twoDevices("CUDACPU_DEVICE_COUNT", "2");
    CapturingLogger logger;
    const Result loading = loadModule(logger);
    ASSERT_TRUE(loading.isSuccess()) << loading.getMessage();
    QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
    EXPECT_TRUE(manager.supportsPlatform(cudaPlatformId()));
    EXPECT_EQ(manager.getDeviceCount(cudaPlatformId()), 2u);
    QuorImageSdk::Platform::DeviceInfo info{};
    EXPECT_TRUE(manager.getDeviceInfo(cudaPlatformId(), 1, info).isSuccess());
    // All eleven transforms are listed, in the module's order.
    const QuorImageSdk::Plugin::Host& host = QuorImageSdk::getHost();
    EXPECT_EQ(host.getTransformCount(), std::size(kTransformOrder));
    int previous = -1;
    for (size_t i = 0; i < host.getTransformCount(); ++i) {
        const int order = orderOf(host.getTransformId(i));
        EXPECT_GT(order, previous) << "listed transform " << i;
        previous = order;
    }
    QuorImageSdk::uninitialize();
    EXPECT_EQ(
        countLines(logger.lines(), "Unregistered device manager for platform 'fa7d96e2-6d19-11ea-bc55-0242ac130003'"),
        1u);
}
#endif

} // namespace
