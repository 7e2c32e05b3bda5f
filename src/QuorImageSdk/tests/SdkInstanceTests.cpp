#include "PluginFixtureFolder.h"
#include "PluginFixtureIds.h"
#include "PluginTestDoubles.h"
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/Threading/detail/HardwareThreads.h"
#include "ThrownResult.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The platforms that the SDK lists, in order.
std::vector<Types::UUID> listedPlatforms()
{
    std::vector<Types::UUID> platforms;
    for (size_t i = 0; i < getComputeDeviceManager().getPlatformCount(); ++i) {
        platforms.push_back(getComputeDeviceManager().getPlatformId(i));
    }
    return platforms;
}

// A bring-up whose requested modules do not all load keeps what did load up, with the CPU platform
// and the resources, and returns the loading's code and exactly its message; the host keeps the first
// failure as the log says it. It counts as one bring-up, nests, and the caller's uninitialize takes
// it down.
TEST(SdkInstance, ModulesThatDoNotLoadLeaveTheRestUpWithTheLoadingFailure)
{
    const Types::UUID unknown(TestSupport::kUnknownPlatformId);
    const Types::UUID unrowed("0badc0de-0000-4000-8000-00000000abcd");
    const std::string some = "Some requested platforms could not be loaded. See log for details. First failure: ";
    const std::string none = "No platforms could be loaded. See log for details. First failure: ";
    // The module file for the CUDA row (the fixture registers a platform of its own), or none.
    struct Case {
        const char* name;
        std::vector<Types::UUID> platforms;
        const char* cudaRowFixture;
        bool withLogger;
        int32_t code;
        std::string message; // after the folder's path is put for {}
        std::vector<Types::UUID> listed;
        size_t transforms;
    };
    const std::string cannotOpen = "dynamic plugin: Error while loading plugin ({}/lib";
    const Case cases[] = {
        {"CUDA and the CPU platform, the CUDA module present",
         {cudaPlatformId(), cpuPlatformId()},
         "unknown_platform",
         true,
         8,
         some + "Couldn't load '{}/libcpufmatransforms.9.0.1.so' " + cannotOpen + "cpufmatransforms.9.0.1.so): ",
         {cpuPlatformId(), unknown},
         2},
        {"the CPU platform alone, without a logger",
         {cpuPlatformId()},
         nullptr,
         false,
         8,
         some + "Couldn't load '{}/libcpufmatransforms.9.0.1.so' " + cannotOpen + "cpufmatransforms.9.0.1.so): ",
         {cpuPlatformId()},
         0},
        {"a platform without a row",
         {unrowed},
         "unknown_platform",
         true,
         5,
         some + "QUOR Image SDK didn't recognize requested compute platform '0badc0de-0000-4000-8000-00000000abcd'.",
         {cpuPlatformId()},
         0},
        {"a module whose register refuses",
         {cudaPlatformId()},
         "refusing",
         true,
         9,
         some + "Couldn't load '{}/libgputransforms.9.0.1.so' dynamic plugin: Platform incompatible.",
         {cpuPlatformId()},
         0},
        {"the null list, nothing loadable",
         {},
         nullptr,
         true,
         8,
         none + "Couldn't load '{}/libgputransforms.9.0.1.so' " + cannotOpen + "gputransforms.9.0.1.so): ",
         {cpuPlatformId()},
         0},
        {"the null list, the CUDA module present", {}, "unknown_platform", true, 0, "", {cpuPlatformId(), unknown}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::PluginFixtureFolder folder;
        if (c.cudaRowFixture) {
            folder.addAsModule(c.cudaRowFixture, "gputransforms");
        }
        std::string message = c.message;
        for (size_t at = message.find("{}"); at != std::string::npos; at = message.find("{}")) {
            message.replace(at, 2, folder.path());
        }
        TrackedLogger logger;
        SharedPtr<ILogger> given = c.withLogger ? SharedPtr<ILogger>(&logger) : SharedPtr<ILogger>();

        const Result result = initialize(c.platforms.empty() ? nullptr : c.platforms.data(), c.platforms.size(),
                                         std::move(given), folder.path().c_str());
        EXPECT_EQ(result.getCode(), c.code);
        // The message is the loading's alone; the first failure follows it in the table, and the
        // loader's own text ends that of a file it cannot open.
        const size_t split = message.find(" First failure: ");
        EXPECT_EQ(result.getMessage(), message.substr(0, split));
        const std::string firstFailure =
            split == std::string::npos ? "" : message.substr(split + std::strlen(" First failure: "));
        EXPECT_EQ(getHost().firstLoadingFailure().substr(0, firstFailure.size()), firstFailure);
        EXPECT_EQ(listedPlatforms(), c.listed);
        EXPECT_EQ(getHost().getTransformCount(), c.transforms);
        EXPECT_EQ(getComputeDeviceManager().getDeviceCount(cpuPlatformId()), 1u);
        auto resources = getGlobalResources();
        ASSERT_TRUE(resources);
        EXPECT_NE(resources->getCpuMemoryAllocator(), nullptr);
        EXPECT_NE(resources->getCpuCommandQueueProvider(), nullptr);
        resources.reset();
        EXPECT_EQ(getLogger(), c.withLogger ? &logger : nullptr);

        // It counts as one bring-up: a nested one only counts, and the last uninitialize tears down.
        EXPECT_TRUE(initialize(nullptr, 0, SharedPtr<ILogger>(), nullptr).isSuccess());
        uninitialize();
        EXPECT_EQ(listedPlatforms(), c.listed);
        uninitialize();
        EXPECT_TRUE(listedPlatforms().empty());
        EXPECT_EQ(getHost().getTransformCount(), 0u);
        EXPECT_FALSE(getGlobalResources());
        EXPECT_EQ(getLogger(), nullptr);
        EXPECT_EQ(logger.released, c.withLogger);
    }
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

// A module that unregisters the CPU platform while it registers and then refuses leaves the CPU
// platform up after a bring-up that counts, and the shut-down takes it down.
TEST(SdkInstance, AModuleThatRemovesTheCpuPlatformAndRefusesLeavesItUp)
{
    TestSupport::PluginFixtureFolder folder;
    const std::string module = folder.add("removes_then_refuses", "libremoves.9.0.1.so");
    const char* paths[] = {module.c_str()};

    EXPECT_EQ(initialize(paths, 1, {}).getCode(), 9);
    auto& manager = getComputeDeviceManager();
    ASSERT_EQ(manager.getPlatformCount(), 1u);
    EXPECT_EQ(manager.getPlatformId(0), cpuPlatformId());
    EXPECT_EQ(manager.getDeviceCount(cpuPlatformId()), 1u);
    ASSERT_TRUE(getGlobalResources());
    EXPECT_NE(getGlobalResources()->getCpuCommandQueueProvider(), nullptr);
    uninitialize();
    EXPECT_EQ(manager.getPlatformCount(), 0u);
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

// A queue of the pinned-memory module's platform, or of the platform given.
class PinnedMemoryQueue final : public Platform::ICommandQueueProvider {
public:
    PinnedMemoryQueue() = default;
    explicit PinnedMemoryQueue(const Types::UUID& platform)
        : m_platform(platform)
    {
    }
    void destroy() override {}
    const Types::UUID& getPlatformId() const override { return m_platform; }

private:
    Types::UUID m_platform{TestSupport::kPinnedMemoryPlatformId};
};

// Writes to a block of the allocator, as a host does with page-locked memory; the allocator's
// failure, or an empty string.
std::string useAllocator(Platform::IMemoryAllocator& allocator)
{
    SharedPtr<Platform::IMemoryBlock> block;
    const Result result = allocator.allocate(4096, block);
    if (!result.isSuccess()) {
        return result.getMessage();
    }
    std::memset(block->data(), 0x5a, block->getSize());
    return "";
}

// The refusal of resources whose bring-up has ended.
constexpr const char* kEndedBringUp =
    "These global resources make no page-locked allocator: the SDK bring-up that built them has ended.";

// A logger that, on the line it waits for, asks for the page-locked allocator of a platform (of the
// resources given, or of the current bring-up) on the thread that logs, and writes to a block of it:
// each answer is "" for an allocator that worked, or the message of the Result thrown.
class AskingLogger final : public ILogger {
public:
    AskingLogger(const char* line, const Types::UUID& platform, std::shared_ptr<IGlobalResources> resources = {})
        : m_line(line)
        , m_platform(platform)
        , m_resources(std::move(resources))
    {
    }
    void destroy() override {}
    void log(int32_t, const char* text, const char*, int32_t) override
    {
        if (std::strcmp(text, m_line) != 0) {
            return;
        }
        const std::shared_ptr<IGlobalResources> resources = m_resources ? m_resources : getGlobalResources();
        PinnedMemoryQueue queue(m_platform);
        Platform::IMemoryAllocator* allocator = nullptr;
        const Result result = thrownResult([&] { allocator = resources->getPinnedHostMemoryAllocator(queue); });
        answers.push_back(allocator ? useAllocator(*allocator) : result.getMessage());
    }
    std::vector<std::string> answers;

private:
    const char* m_line;
    Types::UUID m_platform;
    std::shared_ptr<IGlobalResources> m_resources;
};

// The page-locked allocator of a module's platform goes while the module's code is loaded, whether
// the host unloads the modules before the shut-down or the shut-down does with the resources still
// held: the module is one that the loader unmaps, and an allocator released after that jumps into
// code that is gone. A request for the withdrawn platform then fails as for any platform not
// registered (resources whose bring-up ended refuse every request); once the module is loaded again,
// the same resources make a new allocator that works.
TEST(SdkInstance, PinnedAllocatorsOfAnUnloadedModuleGoBeforeItsCodeIsClosed)
{
    TestSupport::PluginFixtureFolder folder;
    const std::string module = folder.add("pinned_memory", "libpinned.9.0.1.so");
    const char* paths[] = {module.c_str()};
    PinnedMemoryQueue queue;
    const Result unknownPlatform(ResultCodeInvalidState,
                                 (std::string("PluginHost does not have implementation for platform '") +
                                  TestSupport::kPinnedMemoryPlatformId + "' registered.")
                                     .c_str());
    const struct {
        const char* name;
        void (*unload)();
        Result laterRequest;
    } cases[] = {
        {"the host unloads the modules, then the shut-down", [] { getHost().unloadPlugins(); }, unknownPlatform},
        {"the shut-down, with the resources still held", [] { uninitialize(); },
         Result(ResultCodeInvalidState, kEndedBringUp)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(initialize(paths, 1, {}).isSuccess());
        std::shared_ptr<IGlobalResources> resources = getGlobalResources();
        Platform::IMemoryAllocator* allocator = resources->getPinnedHostMemoryAllocator(queue);
        ASSERT_NE(allocator, nullptr);
        EXPECT_EQ(useAllocator(*allocator), "");
        EXPECT_EQ(resources->getPinnedHostMemoryAllocator(queue), allocator);
        c.unload();
        EXPECT_FALSE(getComputeDeviceManager().supportsPlatform(queue.getPlatformId()));
        EXPECT_EQ(thrownResult([&] { resources->getPinnedHostMemoryAllocator(queue); }), c.laterRequest);
        resources.reset();
        uninitialize();
    }

    ASSERT_TRUE(initialize(paths, 1, {}).isSuccess());
    std::shared_ptr<IGlobalResources> resources = getGlobalResources();
    EXPECT_EQ(useAllocator(*resources->getPinnedHostMemoryAllocator(queue)), "");
    getHost().unloadPlugins();
    EXPECT_EQ(thrownResult([&] { resources->getPinnedHostMemoryAllocator(queue); }), unknownPlatform);
    ASSERT_TRUE(getHost().loadPluginFiles(paths, 1).isSuccess());
    Platform::IMemoryAllocator* again = nullptr;
    EXPECT_EQ(thrownResult([&] { again = resources->getPinnedHostMemoryAllocator(queue); }), Result::success());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(useAllocator(*again), "");
    resources.reset();
    uninitialize();
}

// A module that refuses after its register has logged a line, and a logger that asks for its
// platform's page-locked allocator then, on the loading thread, and writes to a block of it: the
// allocator, made by the module's code, goes before the refused module is closed, and no later
// request answers with it, whether the module left its platform registered, unregistered it itself,
// or had its manager take the CPU platform's place, which the roll-back gives back to the SDK's
// manager. The loader unmaps each module when it is closed.
TEST(SdkInstance, APinnedAllocatorMadeWhileARefusedModuleRegisteredGoesBeforeItIsClosed)
{
    const Types::UUID pinnedPlatform(TestSupport::kPinnedMemoryPlatformId);
    const struct {
        const char* fixture;
        Types::UUID platform;
        Result laterRequest;
    } cases[] = {
        {"pinned_memory_refusing", pinnedPlatform,
         Result(ResultCodeInvalidState, (std::string("PluginHost does not have implementation for platform '") +
                                         TestSupport::kPinnedMemoryPlatformId + "' registered.")
                                            .c_str())},
        {"pinned_memory_withdraws_itself", pinnedPlatform,
         Result(ResultCodeInvalidState, (std::string("PluginHost does not have implementation for platform '") +
                                         TestSupport::kPinnedMemoryPlatformId + "' registered.")
                                            .c_str())},
        {"pinned_memory_replaces_cpu", cpuPlatformId(),
         Result(1, "CpuComputeDevice doesn't provide PinnedHostMemoryAllocator.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        TestSupport::PluginFixtureFolder folder;
        const std::string module = folder.add(c.fixture, "librefusing.9.0.1.so");
        const char* paths[] = {module.c_str()};
        AskingLogger logger("pinned_memory registered", c.platform);
        EXPECT_EQ(initialize(paths, 1, SharedPtr<ILogger>(&logger)).getCode(), ResultCodeNotImplemented);
        EXPECT_EQ(logger.answers, std::vector<std::string>{""});
        PinnedMemoryQueue queue(c.platform);
        EXPECT_EQ(thrownResult([&] { getGlobalResources()->getPinnedHostMemoryAllocator(queue); }), c.laterRequest);
        uninitialize();
    }
}

// Resources that a host holds after their bring-up ended make no page-locked allocator, which the
// modules' withdrawal could no longer reach: asked during the shut-down's unload (the module's
// unregister logs while its platform is still registered), or during a second bring-up that loads
// the module again. The requests are refused, and letting go of the resources afterwards calls no
// code of a closed module.
TEST(SdkInstance, ResourcesOfAnEndedBringUpMakeNoPinnedAllocator)
{
    TestSupport::PluginFixtureFolder folder;
    const std::string module = folder.add("pinned_memory", "libpinned.9.0.1.so");
    const char* paths[] = {module.c_str()};
    PinnedMemoryQueue queue;

    ASSERT_TRUE(initialize(paths, 1, {}).isSuccess());
    std::shared_ptr<IGlobalResources> held = getGlobalResources();
    AskingLogger duringUnload("pinned_memory unregistering", queue.getPlatformId(), held);
    setLogger(&duringUnload);
    uninitialize();
    EXPECT_EQ(duringUnload.answers, std::vector<std::string>{kEndedBringUp});

    ASSERT_TRUE(initialize(paths, 1, {}).isSuccess());
    EXPECT_EQ(thrownResult([&] { held->getPinnedHostMemoryAllocator(queue); }),
              Result(ResultCodeInvalidState, kEndedBringUp));
    EXPECT_EQ(useAllocator(*getGlobalResources()->getPinnedHostMemoryAllocator(queue)), "");
    uninitialize();
    EXPECT_NE(held->getCpuMemoryAllocator(), nullptr);
    held.reset();
}

// A logger that the device calls while getPinnedHostMemoryAllocator makes its allocator, holding the
// resources' mutex, and that asks for an allocator on that thread gets a refusal instead of waiting
// for itself; a thread that it starts and that asks meanwhile is not refused: it waits for the mutex
// and gets the allocator made. A process that waited for itself would hang: the case runs in a child
// process, which an alarm ends.
TEST(SdkInstanceDeathTest, ALoggerAskingForAPinnedAllocatorWhileOneIsMadeIsRefused)
{
    class MakingLogger final : public ILogger {
    public:
        void destroy() override {}
        void log(int32_t, const char* text, const char*, int32_t) override
        {
            if (std::strcmp(text, "making a page-locked allocator") != 0) {
                return;
            }
            other = std::thread([this] {
                PinnedMemoryQueue queue;
                otherAnswer = getGlobalResources()->getPinnedHostMemoryAllocator(queue);
            });
            PinnedMemoryQueue queue;
            refusal = thrownResult([&] { getGlobalResources()->getPinnedHostMemoryAllocator(queue); });
        }
        std::thread other;
        Platform::IMemoryAllocator* otherAnswer = nullptr;
        Result refusal;
    };
    EXPECT_EXIT(
        {
            alarm(60);
            bool answered = false;
            {
                TestSupport::PluginFixtureFolder folder;
                const std::string module = folder.add("pinned_memory", "libpinned.9.0.1.so");
                const char* paths[] = {module.c_str()};
                MakingLogger logger;
                if (initialize(paths, 1, SharedPtr<ILogger>(&logger)).isSuccess()) {
                    PinnedMemoryQueue queue;
                    Platform::IMemoryAllocator* made = getGlobalResources()->getPinnedHostMemoryAllocator(queue);
                    logger.other.join();
                    answered = logger.refusal == Result(ResultCodeInvalidState,
                                                        "A page-locked allocator cannot be asked for while the "
                                                        "same thread makes one (from the logger, say).") &&
                               made && logger.otherAnswer == made &&
                               getGlobalResources()->getPinnedHostMemoryAllocator(queue) == made &&
                               useAllocator(*made).empty();
                }
                uninitialize();
            }
            std::_Exit(answered ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace QuorImageSdk
