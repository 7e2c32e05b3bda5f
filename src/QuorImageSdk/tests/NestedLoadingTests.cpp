// The thread that loads or unloads plug-in modules calls the host's logger and the modules' entry
// points; a call made there that would load, unload, bring the SDK up or take it down is refused,
// and the load or unload under way completes whole. The pinned_memory module logs a line from its
// register, with its platform registered, and one from its unregister before it takes the platform
// back; the loader unmaps it when it is closed, so an unload that closed it from inside its
// unregister would return into code that is gone.

#include "PluginFixtureFolder.h"
#include "PluginFixtureIds.h"
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdk {
namespace {

using Lines = std::vector<std::string>;

const char kRegistered[] = "pinned_memory registered";
const char kUnregistering[] = "pinned_memory unregistering";
const Lines kLoadedAndUnloaded = {"pinned_memory initialize", "pinned_memory register", "pinned_memory unregister",
                                  "pinned_memory uninitialize"};

// Keeps the lines it is given as "<level> <text>" and, while armed, makes its call on the first line
// whose text is the trigger.
class CallingLogger final : public ILogger {
public:
    CallingLogger(const char* trigger, std::function<void()> call)
        : m_trigger(trigger)
        , m_call(std::move(call))
    {
    }
    void destroy() override {}
    void log(int32_t level, const char* text, const char*, int32_t) override
    {
        lines.push_back(std::to_string(level) + " " + text);
        if (armed && std::strcmp(text, m_trigger) == 0) {
            armed = false;
            m_call();
        }
    }
    size_t count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    bool armed = false;
    Lines lines;

private:
    const char* m_trigger;
    std::function<void()> m_call;
};

// The entry-point calls of the trace from the given one on.
Lines traceFrom(const TestSupport::PluginFixtureFolder& folder, size_t first)
{
    const Lines trace = folder.trace();
    return Lines(trace.begin() + static_cast<std::ptrdiff_t>(std::min(first, trace.size())), trace.end());
}

TEST(NestedLoading, ALoadOrUnloadOnTheLoadingThreadIsRefusedAndTheOneUnderWayCompletes)
{
    TestSupport::PluginFixtureFolder folder;
    const std::string pinned = folder.add("pinned_memory", "libpinned.9.0.1.so");
    const std::string accepting = folder.add("accepting", "libaccepting.9.0.1.so");
    const char* paths[] = {pinned.c_str()};
    const char* nestedPaths[] = {accepting.c_str()};
    const struct {
        const char* name;
        const char* trigger;
        bool loads;
    } cases[] = {
        {"unloads while a module unregisters", kUnregistering, false},
        {"loads while a module unregisters", kUnregistering, true},
        {"unloads while a module registers", kRegistered, false},
        {"loads while a module registers", kRegistered, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plugin::Host host;
        Result nested = Result::success();
        CallingLogger logger(c.trigger, [&] {
            if (c.loads) {
                nested = host.loadPluginFiles(nestedPaths, 1);
            } else {
                host.unloadPlugins();
            }
        });
        logger.armed = true;
        setLogger(&logger);
        const size_t traceStart = folder.trace().size();

        EXPECT_TRUE(host.loadPluginFiles(paths, 1).isSuccess());
        EXPECT_EQ(host.firstLoadingFailure(), "");
        EXPECT_EQ(host.getComputeDeviceManager().getPlatformCount(), 1u);
        host.unloadPlugins();
        setLogger(nullptr);

        EXPECT_FALSE(logger.armed) << "the nested call was made";
        EXPECT_EQ(traceFrom(folder, traceStart), kLoadedAndUnloaded);
        EXPECT_EQ(host.getComputeDeviceManager().getPlatformCount(), 0u);
        if (c.loads) {
            EXPECT_EQ(nested, Result(ResultCodeInvalidState,
                                     "Plugins cannot be loaded while the host loads or unloads plugins."));
        } else {
            EXPECT_EQ(logger.count("2 [QUOR Image SDK]Plugins cannot be unloaded while the host loads or unloads "
                                   "plugins; the call is ignored."),
                      1u);
        }
    }
}

enum class Outer { BringUp, ShutDown, HostLoad, HostUnload };

TEST(NestedLoading, ABringUpOrShutDownOnTheLoadingThreadIsRefusedAndTheOneUnderWayCompletes)
{
    TestSupport::PluginFixtureFolder folder;
    const std::string pinned = folder.add("pinned_memory", "libpinned.9.0.1.so");
    const std::string accepting = folder.add("accepting", "libaccepting.9.0.1.so");
    const char* paths[] = {pinned.c_str()};
    const char* nestedPaths[] = {accepting.c_str()};
    const Types::UUID pinnedPlatform(TestSupport::kPinnedMemoryPlatformId);
    const struct {
        const char* name;
        Outer outer;
        const char* trigger;
        bool bringsUp;
    } cases[] = {
        {"takes the SDK down while its bring-up loads a module", Outer::BringUp, kRegistered, false},
        {"brings the SDK up while its bring-up loads a module", Outer::BringUp, kRegistered, true},
        {"brings the SDK up while its shut-down unloads a module", Outer::ShutDown, kUnregistering, true},
        {"takes the SDK down while the host unloads a module", Outer::HostUnload, kUnregistering, false},
        {"brings the SDK up while the host loads a module", Outer::HostLoad, kRegistered, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result nested = Result::success();
        CallingLogger logger(c.trigger, [&] {
            if (c.bringsUp) {
                nested = initialize(nestedPaths, 1, {});
            } else {
                uninitialize();
            }
        });
        const size_t traceStart = folder.trace().size();

        logger.armed = c.outer == Outer::BringUp;
        ASSERT_TRUE(initialize(paths, 1, SharedPtr<ILogger>(&logger)).isSuccess());
        EXPECT_TRUE(getGlobalResources());
        EXPECT_TRUE(getComputeDeviceManager().supportsPlatform(pinnedPlatform));
        if (c.outer == Outer::HostUnload) {
            logger.armed = true;
            getHost().unloadPlugins();
            EXPECT_FALSE(getComputeDeviceManager().supportsPlatform(pinnedPlatform));
        }
        if (c.outer == Outer::HostLoad) {
            getHost().unloadPlugins();
            logger.armed = true;
            EXPECT_TRUE(getHost().loadPluginFiles(paths, 1).isSuccess());
            EXPECT_TRUE(getComputeDeviceManager().supportsPlatform(pinnedPlatform));
        }
        EXPECT_TRUE(getGlobalResources());
        if (c.outer == Outer::ShutDown) {
            logger.armed = true;
        }
        // The one bring-up that counts is taken down whole.
        uninitialize();
        EXPECT_FALSE(getGlobalResources());
        EXPECT_EQ(getComputeDeviceManager().getPlatformCount(), 0u);

        EXPECT_FALSE(logger.armed) << "the nested call was made";
        Lines expected = kLoadedAndUnloaded;
        if (c.outer == Outer::HostLoad) {
            expected.insert(expected.end(), kLoadedAndUnloaded.begin(), kLoadedAndUnloaded.end());
        }
        EXPECT_EQ(traceFrom(folder, traceStart), expected);
        if (c.bringsUp) {
            EXPECT_EQ(nested, Result(ResultCodeInvalidState,
                                     "QuorImageSdk cannot be initialized during a bring-up, a shut-down or a "
                                     "plug-in load or unload."));
        } else {
            EXPECT_EQ(logger.count("2 [QUOR Image SDK]QuorImageSdk cannot be uninitialized during a bring-up, a "
                                   "shut-down or a plug-in load or unload; the call is ignored."),
                      1u);
        }
        // A bring-up that a fault left counted is not left to the next case.
        for (int i = 0; i < 3 && getGlobalResources(); ++i) {
            uninitialize();
        }
    }
}

} // namespace
} // namespace QuorImageSdk
