// The built plug-in module, loaded by the SDK as a host loads it. Its CUDA runtime is its own
// (under the stand-in, a hidden copy), so the tests set its device table through the stand-in's
// start-up variable CUDACPU_DEVICE_COUNT before the module is loaded. This program links the SDK
// alone: the module carries the image-core library, whose dataset messages may be registered
// with the process's protobuf library only once.
#include "../support/ModuleTransformIds.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/tests/CapturingLogger.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using TestSupport::CapturedLine;
using TestSupport::CapturingLogger;
using TestSupport::kModuleTransformIds;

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

#if defined(QIST_CPU_STANDIN)
// The module stays mapped once loaded, and the stand-in inside it sizes its device table once, from
// CUDACPU_DEVICE_COUNT when the module is first loaded: every later load in the process finds the
// same devices. The variable's value at the first load of this process; empty before it.
std::string g_firstLoadDeviceCount;

// Whether loading the module now gives it the device table that count asks for.
bool loadGivesDeviceCount(const std::string& count)
{
    return g_firstLoadDeviceCount.empty() || g_firstLoadDeviceCount == count;
}
#endif

// The folder of the built module.
std::string moduleFolder()
{
    return std::filesystem::path(QIST_PLUGIN_MODULE).parent_path().string();
}

// The SDK brought up with the built module, and taken down again when this goes out of scope: a
// failed assertion must not leave the SDK holding the test's logger after the test returned. A
// bring-up that throws leaves nothing up, and one that returns is up whether the module loaded or
// not.
class LoadedModule {
public:
    // By the module's path, or, given platforms, by the platform list from the module's folder.
    explicit LoadedModule(CapturingLogger& logger, const std::vector<QuorImageSdk::Types::UUID>& platforms = {})
        : m_result(load(logger, platforms))
    {
    }
    ~LoadedModule() { unload(); }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    const Result& result() const { return m_result; }
    void unload()
    {
        if (std::exchange(m_up, false)) {
            QuorImageSdk::uninitialize();
        }
    }

private:
    static Result load(CapturingLogger& logger, const std::vector<QuorImageSdk::Types::UUID>& platforms)
    {
#if defined(QIST_CPU_STANDIN)
        if (g_firstLoadDeviceCount.empty()) {
            const char* count = std::getenv("CUDACPU_DEVICE_COUNT");
            g_firstLoadDeviceCount = count ? count : "unset";
        }
#endif
        if (!platforms.empty()) {
            return QuorImageSdk::initialize(platforms.data(), platforms.size(),
                                            SharedPtr<QuorImageSdk::ILogger>(&logger), moduleFolder().c_str());
        }
        const char* paths[] = {QIST_PLUGIN_MODULE};
        return QuorImageSdk::initialize(paths, 1, SharedPtr<QuorImageSdk::ILogger>(&logger));
    }

    Result m_result;
    bool m_up = true;
};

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
    LoadedModule module(logger);
    const Result& loading = module.result();
    if (loading.isSuccess()) {
        module.unload();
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
    module.unload();
}

// Where the file content of the module's last loadable segment ends: a build with debug
// information carries much more after it, which the loader never reads.
uintmax_t loadableEnd(const std::filesystem::path& module)
{
    std::ifstream file(module, std::ios::binary);
    ElfW(Ehdr) header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    uintmax_t end = 0;
    for (unsigned i = 0; file && i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        file.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        file.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (segment.p_type == PT_LOAD) {
            end = std::max<uintmax_t>(end, segment.p_offset + segment.p_filesz);
        }
    }
    EXPECT_TRUE(file) << "cannot read the program headers of " << module;
    return end;
}

TEST(PluginModule, CopiesCutShortAreRefusedWithAWarningNamingTheFile)
{
    // An interrupted copy or a full disk during an install leaves the module cut short; the loader
    // would map segments the file does not have.
    const std::filesystem::path module(QIST_PLUGIN_MODULE);
    for (const uintmax_t cut : {uintmax_t{3000}, uintmax_t{65536}, loadableEnd(module) / 2}) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " bytes");
        const TestSupport::TemporaryFolder folder("qist_plugins_");
        const std::string copy = (folder.path() / module.filename()).string();
        std::filesystem::copy_file(module, copy);
        std::filesystem::resize_file(copy, cut);
        CapturingLogger logger;
        const QuorImageSdk::Types::UUID cuda = cudaPlatformId();
        const Result loading =
            QuorImageSdk::initialize(&cuda, 1, SharedPtr<QuorImageSdk::ILogger>(&logger), folder.path().c_str());
        QuorImageSdk::uninitialize();

        EXPECT_EQ(loading.getCode(), 8) << loading.getMessage();
        const std::string start = "[QUOR Image SDK]Couldn't load '" + copy +
                                  "' dynamic plugin: Error while loading plugin (" + copy + "): loadable segment ";
        const std::string end =
            " lies beyond the end of the file (" + std::to_string(cut) + " bytes): the file is cut short or damaged";
        size_t warnings = 0;
        for (const CapturedLine& line : logger.lines()) {
            if (line.level == 2) {
                ++warnings;
                EXPECT_EQ(line.text.rfind(start, 0), 0u) << line.text;
                EXPECT_TRUE(line.text.size() > end.size() &&
                            line.text.compare(line.text.size() - end.size(), end.size(), end) == 0)
                    << line.text;
            }
        }
        EXPECT_EQ(warnings, 1u);
    }
}

#if defined(QIST_CPU_STANDIN)
// The position of a listed transform in the registration order; -1 for a stranger.
int orderOf(const QuorImageSdk::Types::UUID& id)
{
    std::ostringstream text;
    text << id;
    const auto found = std::find(kModuleTransformIds.begin(), kModuleTransformIds.end(), text.str());
    return found == kModuleTransformIds.end() ? -1 : static_cast<int>(found - kModuleTransformIds.begin());
}

TEST(PluginModule, WithTwoDevicesTheModuleRegistersTheCudaPlatformAndTakesItBack)
{
    ScopedEnvironment twoDevices("CUDACPU_DEVICE_COUNT", "2");
    if (!loadGivesDeviceCount("2")) {
        GTEST_SKIP() << "the module was first loaded in this process with CUDACPU_DEVICE_COUNT "
                     << g_firstLoadDeviceCount << " and keeps those devices; ctest runs each case in its own process";
    }
    CapturingLogger logger;
    LoadedModule module(logger);
    const Result& loading = module.result();
    ASSERT_TRUE(loading.isSuccess()) << loading.getMessage();
    QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
    EXPECT_TRUE(manager.supportsPlatform(cudaPlatformId()));
    EXPECT_EQ(manager.getDeviceCount(cudaPlatformId()), 2u);
    QuorImageSdk::Platform::DeviceInfo info{};
    EXPECT_TRUE(manager.getDeviceInfo(cudaPlatformId(), 1, info).isSuccess());
    // All eleven transforms are listed, in the module's order.
    const QuorImageSdk::Plugin::Host& host = QuorImageSdk::getHost();
    EXPECT_EQ(host.getTransformCount(), kModuleTransformIds.size());
    int previous = -1;
    for (size_t i = 0; i < host.getTransformCount(); ++i) {
        const int order = orderOf(host.getTransformId(i));
        EXPECT_GT(order, previous) << "listed transform " << i;
        previous = order;
    }
    module.unload();
    EXPECT_EQ(
        countLines(logger.lines(), "Unregistered device manager for platform 'fa7d96e2-6d19-11ea-bc55-0242ac130003'"),
        1u);
}

// Asking for CUDA with the CPU platform as its fall-back: the CPU row's modules are not built, so the
// loading fails with the CPU row's first file named, while the CUDA module, the CPU platform and the
// resources stay up until the caller's uninitialize.
TEST(PluginModule, CudaWithTheCpuPlatformKeepsTheModuleUpWithTheLoadingFailure)
{
    ScopedEnvironment oneDevice("CUDACPU_DEVICE_COUNT", "1");
    if (!loadGivesDeviceCount("1")) {
        GTEST_SKIP() << "the module was first loaded in this process with CUDACPU_DEVICE_COUNT "
                     << g_firstLoadDeviceCount << " and keeps those devices; ctest runs each case in its own process";
    }
    CapturingLogger logger;
    LoadedModule module(logger, {cudaPlatformId(), QuorImageSdk::Platform::cpuPlatformId()});
    const Result& loading = module.result();
    const std::string cpuModule = moduleFolder() + "/libcpufmatransforms.9.0.1.so";
    const std::string firstFailure =
        "Couldn't load '" + cpuModule + "' dynamic plugin: Error while loading plugin (" + cpuModule + "): ";
    EXPECT_EQ(loading.getCode(), 8);
    EXPECT_STREQ(loading.getMessage(), "Some requested platforms could not be loaded. See log for details.");
    EXPECT_EQ(QuorImageSdk::getHost().firstLoadingFailure().rfind(firstFailure, 0), 0u)
        << QuorImageSdk::getHost().firstLoadingFailure();
    QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
    EXPECT_EQ(manager.getDeviceCount(cudaPlatformId()), 1u);
    EXPECT_EQ(manager.getDeviceCount(QuorImageSdk::Platform::cpuPlatformId()), 1u);
    EXPECT_EQ(QuorImageSdk::getHost().getTransformCount(), kModuleTransformIds.size());
    // The resources give the CPU allocator and queue, and the CUDA platform's page-locked allocator.
    std::shared_ptr<QuorImageSdk::IGlobalResources> resources = QuorImageSdk::getGlobalResources();
    ASSERT_TRUE(resources);
    EXPECT_NE(resources->getCpuMemoryAllocator(), nullptr);
    EXPECT_NE(resources->getCpuCommandQueueProvider(), nullptr);
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
    ASSERT_TRUE(manager.createDevice(cudaPlatformId(), 0, device).isSuccess());
    SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> queue;
    ASSERT_TRUE(device->createCommandQueueProvider(queue).isSuccess());
    EXPECT_NE(resources->getPinnedHostMemoryAllocator(*queue), nullptr);
    queue.reset();
    device.reset();
    resources.reset();
    module.unload();
    EXPECT_EQ(manager.getPlatformCount(), 0u);
    EXPECT_EQ(QuorImageSdk::getHost().getTransformCount(), 0u);
    EXPECT_FALSE(QuorImageSdk::getGlobalResources());
}

// A queue that reports the CUDA platform, for asking the resources once the module is unloaded.
class CudaPlatformQueue final : public QuorImageSdk::Platform::ICommandQueueProvider {
public:
    void destroy() override {}
    const QuorImageSdk::Types::UUID& getPlatformId() const override { return cudaPlatformId(); }
};

// The CUDA platform's page-locked allocator, from a queue of the platform's first device.
QuorImageSdk::Platform::IMemoryAllocator* cudaPinnedAllocator(QuorImageSdk::IGlobalResources& resources)
{
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
    if (!QuorImageSdk::getComputeDeviceManager().createDevice(cudaPlatformId(), 0, device).isSuccess()) {
        return nullptr;
    }
    SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> queue;
    if (!device->createCommandQueueProvider(queue).isSuccess()) {
        return nullptr;
    }
    return resources.getPinnedHostMemoryAllocator(*queue);
}

// Whether a page-locked block of the allocator takes a write.
bool takesAWrite(QuorImageSdk::Platform::IMemoryAllocator& allocator)
{
    SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
    if (!allocator.allocate(4096, block).isSuccess()) {
        return false;
    }
    std::fill_n(static_cast<unsigned char*>(block->data()), block->getSize(), 0x5a);
    return true;
}

// The host unloads the module: the CUDA platform's page-locked allocator goes with it, and a request
// for the platform fails as for any platform not registered. Loaded again, the module's platform
// gets a new allocator that works.
TEST(PluginModule, APinnedAllocatorOfTheUnloadedModuleIsNotHandedOut)
{
    ScopedEnvironment oneDevice("CUDACPU_DEVICE_COUNT", "1");
    if (!loadGivesDeviceCount("1")) {
        GTEST_SKIP() << "the module was first loaded in this process with CUDACPU_DEVICE_COUNT "
                     << g_firstLoadDeviceCount << " and keeps those devices; ctest runs each case in its own process";
    }
    CapturingLogger logger;
    LoadedModule module(logger, {cudaPlatformId()});
    ASSERT_TRUE(module.result().isSuccess()) << module.result().getMessage();
    std::shared_ptr<QuorImageSdk::IGlobalResources> resources = QuorImageSdk::getGlobalResources();
    QuorImageSdk::Platform::IMemoryAllocator* allocator = cudaPinnedAllocator(*resources);
    ASSERT_NE(allocator, nullptr);
    EXPECT_TRUE(takesAWrite(*allocator));

    QuorImageSdk::getHost().unloadPlugins();
    EXPECT_FALSE(QuorImageSdk::getComputeDeviceManager().supportsPlatform(cudaPlatformId()));
    CudaPlatformQueue queue;
    Result refusal;
    try {
        resources->getPinnedHostMemoryAllocator(queue);
    } catch (const Result& thrown) {
        refusal = thrown;
    }
    EXPECT_EQ(refusal.getCode(), QuorImageSdk::ResultCodeInvalidState);
    EXPECT_STREQ(refusal.getMessage(),
                 "PluginHost does not have implementation for platform 'fa7d96e2-6d19-11ea-bc55-0242ac130003' "
                 "registered.");

    const QuorImageSdk::Types::UUID cuda = cudaPlatformId();
    ASSERT_TRUE(QuorImageSdk::getHost().loadPlugins(&cuda, 1, moduleFolder().c_str()).isSuccess());
    QuorImageSdk::Platform::IMemoryAllocator* again = cudaPinnedAllocator(*resources);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(takesAWrite(*again));
    resources.reset();
    module.unload();
}
#endif

} // namespace
