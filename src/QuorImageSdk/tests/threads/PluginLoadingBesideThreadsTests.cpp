// The SDK's module loading beside what a host does on its other threads: loading and unloading
// libraries of its own, and asking for the page-locked allocators, which the headers allow from
// several threads.
#include "PluginFixtureIds.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace QuorImageSdk {
namespace {

const std::string kFixtures = QIS_PLUGIN_FIXTURE_DIR;

std::string fixturePath(const std::string& name)
{
    return kFixtures + "/libfixture_" + name + ".9.0.1.so";
}

// Loads and unloads a library of the host's own on a thread of its own until it is destroyed.
class LibraryChurn {
public:
    LibraryChurn()
        : m_thread([this] {
            const std::string path = kFixtures + "/libqis_host_library.so";
            while (!m_stop.load()) {
                void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (!handle) {
                    m_failed.store(true);
                    return;
                }
                dlclose(handle);
                m_rounds.fetch_add(1);
            }
        })
    {
    }
    ~LibraryChurn()
    {
        m_stop.store(true);
        m_thread.join();
    }
    LibraryChurn(const LibraryChurn&) = delete;
    LibraryChurn& operator=(const LibraryChurn&) = delete;

    bool failed() const { return m_failed.load(); }
    long rounds() const { return m_rounds.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<long> m_rounds{0};
    std::thread m_thread;
};

// Failed loads, made while another thread of the host loads and unloads a library of its own, leave
// nothing that refuses a later load: the loads that fail are those of modules this project does not
// build (the module table's four, from a folder without them) and of a module whose dependency the
// loader cannot find. Each bring-up fails with the loading's Result alone, and the module that can
// load then loads.
TEST(PluginLoadingBesideThreads, FailedLoadsBesideAHostLoadingItsOwnLibraryLeaveLaterLoadsFree)
{
    const std::string missingDependency = fixturePath("missing_dependency");
    const char* dependencyPaths[] = {missingDependency.c_str()};
    const struct {
        const char* name;
        Result (*bringUp)(const char* const* paths);
        Result expected;
    } cases[] = {
        {"the module table's modules, none of them in the folder",
         [](const char* const*) { return initialize(nullptr, 0, {}, QIS_PLUGIN_FIXTURE_DIR "/no-such-folder"); },
         Result(ResultCodeInvalidState, "No platforms could be loaded. See log for details.")},
        {"a module whose dependency is missing", [](const char* const* paths) { return initialize(paths, 1, {}); },
         Result(ResultCodeInvalidState, "Some requested plugins could not be loaded. See log for details.")},
    };
    constexpr int kBringUps = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const LibraryChurn churn;
            for (int i = 0; i < kBringUps; ++i) {
                const Result result = c.bringUp(dependencyPaths);
                uninitialize();
                ASSERT_EQ(result, c.expected) << "bring-up " << i << ": " << getHost().firstLoadingFailure();
                ASSERT_EQ(getHost().firstLoadingFailure().find("an earlier load failed part-way"), std::string::npos)
                    << "bring-up " << i << ": " << getHost().firstLoadingFailure();
            }
            EXPECT_FALSE(churn.failed());
        }
        const std::string module = fixturePath("unknown_platform");
        const char* paths[] = {module.c_str()};
        EXPECT_TRUE(initialize(paths, 1, {}).isSuccess()) << getHost().firstLoadingFailure();
        EXPECT_TRUE(getHost().isRegistered(Types::UUID(TestSupport::kUnknownPlatformTransformId)));
        uninitialize();
    }
}

// What the resources answer when asked for the queue's page-locked allocator: the refusal's message.
std::string pinnedAllocatorAnswer(IGlobalResources& resources, Platform::ICommandQueueProvider& queue)
{
    try {
        resources.getPinnedHostMemoryAllocator(queue);
        return "an allocator";
    } catch (const Result& refusal) {
        return refusal.getMessage();
    } catch (...) {
        return "another exception";
    }
}

// A queue of the slow modules' platform.
class ModulePlatformQueue final : public Platform::ICommandQueueProvider {
public:
    void destroy() override {}
    const Types::UUID& getPlatformId() const override { return m_platform; }

private:
    Types::UUID m_platform{TestSupport::kUnknownPlatformId};
};

// While one thread loads a module that takes a while to register, and then accepts or refuses it,
// another asks the resources for the page-locked allocators of the CPU platform (which has none)
// and of the module's platform again and again. Each answer is one of the SDK before the load or as
// the load left it: the module's platform is unknown, or (once the module is accepted) its manager's
// own refusal; never that of a manager of a module that is refused.
TEST(PluginLoadingBesideThreads, PinnedAllocatorsBesideAModuleLoadSeeThePlatformsBeforeOrAfterIt)
{
    const std::string cpuHasNone = "CpuComputeDevice doesn't provide PinnedHostMemoryAllocator.";
    const std::string unknown = std::string("PluginHost does not have implementation for platform '") +
                                TestSupport::kUnknownPlatformId + "' registered.";
    const std::string managersOwn = "stub manager: no devices";
    const struct {
        const char* fixture;
        bool accepts;
    } cases[] = {{"slow_accepting", true}, {"slow_refusing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        ASSERT_FALSE(initialize(nullptr, 0, {}, QIS_PLUGIN_FIXTURE_DIR "/no-such-folder").isSuccess());
        const std::shared_ptr<IGlobalResources> resources = getGlobalResources();
        ASSERT_NE(resources, nullptr);
        Platform::ICommandQueueProvider* cpuQueue = resources->getCpuCommandQueueProvider();
        ASSERT_NE(cpuQueue, nullptr);
        ModulePlatformQueue moduleQueue;

        const std::string module = fixturePath(c.fixture);
        std::atomic<bool> loading{true};
        Result loaded;
        std::thread loader([&] {
            const char* paths[] = {module.c_str()};
            loaded = getHost().loadPluginFiles(paths, 1);
            loading.store(false);
        });
        std::set<std::string> cpuAnswers;
        std::set<std::string> moduleAnswers;
        do {
            cpuAnswers.insert(pinnedAllocatorAnswer(*resources, *cpuQueue));
            moduleAnswers.insert(pinnedAllocatorAnswer(*resources, moduleQueue));
        } while (loading.load());
        loader.join();

        EXPECT_EQ(loaded.isSuccess(), c.accepts) << loaded.getMessage();
        EXPECT_EQ(cpuAnswers, std::set<std::string>{cpuHasNone});
        const std::set<std::string> allowed =
            c.accepts ? std::set<std::string>{unknown, managersOwn} : std::set<std::string>{unknown};
        for (const std::string& answer : moduleAnswers) {
            EXPECT_EQ(allowed.count(answer), 1u) << answer;
        }
        EXPECT_EQ(pinnedAllocatorAnswer(*resources, moduleQueue), c.accepts ? managersOwn : unknown);
        uninitialize();
    }
}

} // namespace
} // namespace QuorImageSdk
