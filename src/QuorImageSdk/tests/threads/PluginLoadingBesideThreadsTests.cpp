// The SDK's module loading beside what a host does on its other threads: loading and unloading
// libraries of its own, and using the SDK, which the headers allow on the loading thread during a
// load and on other threads only outside one.
#include "PluginFixtureIds.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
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

// What the resources answer when asked for the queue's page-locked allocator: the allocator's
// address, or the refusal's message.
std::string pinnedAllocatorAnswer(IGlobalResources& resources, Platform::ICommandQueueProvider& queue)
{
    try {
        return std::to_string(reinterpret_cast<std::uintptr_t>(resources.getPinnedHostMemoryAllocator(queue)));
    } catch (const Result& refusal) {
        return refusal.getMessage();
    } catch (...) {
        return "another exception";
    }
}

// A queue of the pinned-memory module's platform.
class ModulePlatformQueue final : public Platform::ICommandQueueProvider {
public:
    void destroy() override {}
    const Types::UUID& getPlatformId() const override { return m_platform; }

private:
    Types::UUID m_platform{TestSupport::kPinnedMemoryPlatformId};
};

// What a caller sees of the SDK: the platforms and the module platform's page-locked allocator.
std::string sdkAsSeen()
{
    Platform::IComputeDeviceManager& manager = getComputeDeviceManager();
    std::string seen = std::to_string(manager.getPlatformCount()) + " platforms:";
    for (size_t i = 0; i < manager.getPlatformCount(); ++i) {
        seen += " " + std::string(manager.getPlatformId(i).toString().c_str());
    }
    ModulePlatformQueue queue;
    return seen + "; pinned: " + pinnedAllocatorAnswer(*getGlobalResources(), queue);
}

std::string unknownPlatform()
{
    return std::string("PluginHost does not have implementation for platform '") +
           TestSupport::kPinnedMemoryPlatformId + "' registered.";
}

// The module's own lines, which its register and unregister log on the loading thread.
bool isModuleLine(const char* text)
{
    return std::string_view(text).starts_with("pinned_memory");
}

// The host's logger uses the SDK on the loading thread, in the middle of a load and of an unload:
// called from the module's register and unregister, it sees the module's platform registered and
// gets its page-locked allocator, the same one both times, without waiting for itself; once the
// unload is done the platform and its allocator are gone.
TEST(PluginLoadingBesideThreads, ALoggerOnTheLoadingThreadUsesTheSdkDuringALoadAndAnUnload)
{
    class AskingLogger final : public ILogger {
    public:
        void destroy() override {}
        void log(int32_t, const char* text, const char*, int32_t) override
        {
            if (isModuleLine(text)) {
                seen.push_back(std::string(text) + ": " + sdkAsSeen());
            }
        }
        std::vector<std::string> seen;
    };
    AskingLogger logger;
    const std::string module = fixturePath("pinned_memory");
    const char* paths[] = {module.c_str()};
    ASSERT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&logger)).isSuccess()) << getHost().firstLoadingFailure();
    getHost().unloadPlugins();
    const std::string afterUnload = sdkAsSeen();
    uninitialize();

    ASSERT_EQ(logger.seen.size(), 2u);
    const std::string platforms = std::string("2 platforms: ") + Platform::cpuPlatformId().toString().c_str() + " " +
                                  TestSupport::kPinnedMemoryPlatformId + "; pinned: ";
    EXPECT_EQ(logger.seen[0].rfind("pinned_memory registered: " + platforms, 0), 0u) << logger.seen[0];
    const std::string allocator = logger.seen[0].substr(logger.seen[0].rfind(' ') + 1);
    EXPECT_EQ(allocator.find_first_not_of("0123456789"), std::string::npos) << logger.seen[0];
    EXPECT_EQ(logger.seen[1], "pinned_memory unregistering: " + platforms + allocator);
    EXPECT_EQ(afterUnload, std::string("1 platforms: ") + Platform::cpuPlatformId().toString().c_str() +
                               "; pinned: " + unknownPlatform());
}

// A logger that hands each line to a helper thread and waits until the helper has taken it: the
// load and the unload return, since the helper does not call the SDK meanwhile. Once they have
// returned, the helper may: it then sees what they left.
TEST(PluginLoadingBesideThreads, ALoggerWaitingForAHelperThreadThatLeavesTheSdkAloneReturns)
{
    class HandingLogger final : public ILogger {
    public:
        HandingLogger()
            : m_helper([this] { help(); })
        {
        }
        ~HandingLogger()
        {
            hand("stop");
            m_helper.join();
        }
        HandingLogger(const HandingLogger&) = delete;
        HandingLogger& operator=(const HandingLogger&) = delete;

        void destroy() override {}
        void log(int32_t, const char* text, const char*, int32_t) override
        {
            if (isModuleLine(text)) {
                hand(text);
            }
        }
        // Asks the helper to look at the SDK, once no load or unload runs.
        void askForTheSdk() { hand("ask"); }
        // What the helper took, in order; read once it is stopped or between hand-overs.
        std::vector<std::string> taken;

    private:
        void hand(const std::string& line)
        {
            std::unique_lock lock(m_mutex);
            m_line = line;
            m_handed = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_handed; });
        }
        void help()
        {
            for (;;) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_handed; });
                if (m_line == "stop") {
                    m_handed = false;
                    m_changed.notify_all();
                    return;
                }
                taken.push_back(m_line == "ask" ? sdkAsSeen() : m_line);
                m_handed = false;
                m_changed.notify_all();
            }
        }

        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::string m_line;
        bool m_handed = false;
        std::thread m_helper;
    };
    std::vector<std::string> taken;
    {
        HandingLogger logger;
        const std::string module = fixturePath("pinned_memory");
        const char* paths[] = {module.c_str()};
        ASSERT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&logger)).isSuccess()) << getHost().firstLoadingFailure();
        logger.askForTheSdk();
        getHost().unloadPlugins();
        logger.askForTheSdk();
        uninitialize();
        taken = logger.taken;
    }
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0], "pinned_memory registered");
    EXPECT_EQ(taken[1].rfind("2 platforms:", 0), 0u) << taken[1];
    EXPECT_EQ(taken[1].find(unknownPlatform()), std::string::npos) << taken[1];
    EXPECT_EQ(taken[2], "pinned_memory unregistering");
    EXPECT_EQ(taken[3], std::string("1 platforms: ") + Platform::cpuPlatformId().toString().c_str() +
                            "; pinned: " + unknownPlatform());
}

// Threads of the host call the SDK in turns between loads and unloads of a module, each turn joined
// before the next load or unload, as the headers ask: every thread sees the platforms as the latest
// load or unload left them, and one page-locked allocator of the module's platform while it is up.
// Run under ThreadSanitizer, the ordering is all the calls need.
TEST(PluginLoadingBesideThreads, ThreadsCallingBetweenLoadsInTurnSeeWhatTheLatestLeft)
{
    ASSERT_FALSE(initialize(nullptr, 0, {}, QIS_PLUGIN_FIXTURE_DIR "/no-such-folder").isSuccess());
    const std::string module = fixturePath("pinned_memory");
    const char* paths[] = {module.c_str()};
    constexpr int kThreads = 4;
    const auto turn = [] {
        std::vector<std::set<std::string>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&seen, t] {
                for (int i = 0; i < 50; ++i) {
                    seen[t].insert(sdkAsSeen());
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::set<std::string> all;
        for (const std::set<std::string>& one : seen) {
            all.insert(one.begin(), one.end());
        }
        return all;
    };
    const std::string cpuOnly =
        std::string("1 platforms: ") + Platform::cpuPlatformId().toString().c_str() + "; pinned: " + unknownPlatform();
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        EXPECT_EQ(turn(), std::set<std::string>{cpuOnly});
        ASSERT_TRUE(getHost().loadPluginFiles(paths, 1).isSuccess()) << getHost().firstLoadingFailure();
        const std::set<std::string> loaded = turn();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded.begin()->rfind("2 platforms:", 0), 0u) << *loaded.begin();
        EXPECT_EQ(loaded.begin()->find(unknownPlatform()), std::string::npos) << *loaded.begin();
        getHost().unloadPlugins();
    }
    EXPECT_EQ(turn(), std::set<std::string>{cpuOnly});
    uninitialize();
}

} // namespace
} // namespace QuorImageSdk
