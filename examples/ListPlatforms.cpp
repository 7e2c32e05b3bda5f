// Brings the SDK up with a plug-in folder (the first argument, else the build's plug-in
// folder), prints the compute platforms with their devices and the registered transforms,
// and shuts the SDK down. Loading a module runs its code: give only a folder you trust.

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <iostream>
#include <string>

using namespace QuorImageSdk;

namespace {

// Writes the SDK's log lines to the standard error stream.
class ConsoleLogger final : public ILogger {
public:
    void destroy() override {}
    void log(int32_t level, const char* text, const char*, int32_t) override
    {
        const char* name = level == 1 ? "error" : level == 2 ? "warning" : "info";
        std::cerr << name << ": " << text << '\n';
    }
};

std::string platformName(const Types::UUID& platform)
{
    if (platform == Platform::cpuPlatformId()) {
        return "CPU";
    }
    if (platform == Platform::cudaPlatformId()) {
        return "CUDA";
    }
    if (platform == Platform::openClPlatformId()) {
        return "OpenCL";
    }
    if (platform == Platform::metalPlatformId()) {
        return "Metal";
    }
    return "unknown platform";
}

void printPlatforms(Platform::IComputeDeviceManager& manager)
{
    std::cout << "Compute platforms: " << manager.getPlatformCount() << '\n';
    for (size_t p = 0; p < manager.getPlatformCount(); ++p) {
        const Types::UUID platform = manager.getPlatformId(p);
        const size_t devices = manager.getDeviceCount(platform);
        std::cout << "  " << platformName(platform) << " (" << platform << "): " << devices << " device(s)\n";
        for (size_t d = 0; d < devices; ++d) {
            Platform::DeviceInfo info{};
            Result result = manager.getDeviceInfo(platform, d, info);
            if (!result.isSuccess()) {
                std::cout << "    device " << d << ": " << result << '\n';
                continue;
            }
            std::cout << "    device " << d << ": " << info.name << ", " << info.computeUnits << " compute units";
            if (info.memoryBytes) {
                std::cout << ", " << info.memoryBytes / (1024 * 1024) << " MiB";
            }
            std::cout << '\n';
        }
    }
}

void printTransforms(const Transform::ITransformRegistry& registry)
{
    std::cout << "Registered transform factories: " << registry.getTransformCount() << '\n';
    for (size_t t = 0; t < registry.getTransformCount(); ++t) {
        std::cout << "  " << registry.getTransformId(t) << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* folder = argc > 1 ? argv[1] : QIS_PLUGIN_FOLDER;
    // Keeps the listing and the log lines on the standard error stream in order.
    std::cout << std::unitbuf;
    ConsoleLogger logger;
    try {
        std::cout << "Plug-in folder: " << folder << '\n';
        Result loading = initialize(nullptr, 0, SharedPtr<ILogger>(&logger), folder);
        if (!loading.isSuccess()) {
            // The SDK is up with its own CPU platform; the log says why each module was refused.
            std::cout << "No plug-in module was loaded (" << loading << ")\n";
        }
        printPlatforms(getComputeDeviceManager());
        printTransforms(getHost());
    } catch (const Result& failure) {
        std::cerr << "SDK bring-up failed: " << failure << '\n';
        return 1;
    }
    uninitialize();
    return 0;
}
