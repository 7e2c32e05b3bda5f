/*
 * Tests loading plug-in modules from disk into a Host. loadPlugins picks module files in a folder
 * by the host's table of platform modules, while loadPluginFiles takes explicit paths.
 * PluginFixtureFolder places fixture modules in a folder under chosen file names and exposes a
 * trace of the entry points they run, so the tests compare the call order with what the host logs
 * and keeps. A module is kept only when it loads whole. A refused module has what it registered
 * withdrawn and its builders released while its code is still mapped, then it is closed, and
 * anything it removed is restored. Other tests cover duplicate files, interface versions,
 * non-function exports, FIFOs, allocation failures, exceptions from each entry point, and unload
 * order.
 */
#include "CapturingLogger.h"
#include "PluginFixtureFolder.h"
#include "PluginTestDoubles.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "RefusedAllocations.h"
#include "ThrownByModule.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace QuorImageSdk::Plugin {
namespace {

using Platform::cpuPlatformId;
using Platform::cudaPlatformId;
using TestSupport::CapturedLine;
using TestSupport::CapturingLogger;
using TestSupport::PluginFixtureFolder;
using TestSupport::StubTransformFactory;

using Lines = std::vector<std::string>;

// Every host log line starts with this prefix; linesOfLevel checks it and strips it.
const std::string kPrefix = "[QUOR Image SDK]";

// The captured lines of one level, without the prefix.
Lines linesOfLevel(const CapturingLogger& logger, int32_t level)
{
    // The texts keep their capture order, so the tests can compare them with ordered lists.
    Lines texts;
    for (const CapturedLine& line : logger.lines()) {
        if (line.level == level) {
            // rfind from position 0 can match only at the start, so a result of 0 means the line
            // begins with the prefix.
            EXPECT_EQ(line.text.rfind(kPrefix, 0), 0u) << line.text;
            texts.push_back(line.text.substr(kPrefix.size()));
        }
    }
    return texts;
}

// For the CPU platform the host tries cpufmatransforms before cputransforms. The first refuses,
// which is logged at level 2 and sets no path. The second loads and becomes the CPU platform's
// plug-in path.
TEST(PluginLoading, CpuRowTriesItsTwoModulesInOrder)
{
    PluginFixtureFolder folder;
    // addAsModule gives the fixture the file name the host looks for under that module name and
    // returns the full path.
    const std::string refused = folder.addAsModule("refusing", "cpufmatransforms");
    const std::string accepted = folder.addAsModule("accepting", "cputransforms");
    CapturingLogger logger;
    Host host;

    const Types::UUID platforms[] = {cpuPlatformId()};
    EXPECT_TRUE(host.loadPlugins(platforms, 1, folder.path().c_str()).isSuccess());

    EXPECT_EQ(folder.trace(),
              (Lines{"refusing initialize", "refusing register", "accepting initialize", "accepting register"}));
    EXPECT_EQ(linesOfLevel(logger, 2),
              (Lines{"Couldn't load '" + refused + "' dynamic plugin: Platform incompatible."}));
    const Lines information = linesOfLevel(logger, 4);
    ASSERT_FALSE(information.empty());
    EXPECT_EQ(information.back(), "Successfully loaded plugin '" + accepted + "'.");
    // Asserted first because comparing a null char pointer with a std::string would read through
    // null.
    ASSERT_NE(host.getPluginPath(cpuPlatformId()), nullptr);
    EXPECT_EQ(host.getPluginPath(cpuPlatformId()), accepted);
    EXPECT_EQ(host.getPluginPath(cudaPlatformId()), nullptr);
    host.unloadPlugins();
}

// The second file of one module is recognised as a copy of the module already loaded, by its build
// ID, and refused without any of its entry points being called. Once the first is unloaded, the
// copy loads.
TEST(PluginLoading, ACopyOfALoadedModuleIsRefusedNamingBothFilesBeforeItsCodeRuns)
{
    PluginFixtureFolder folder;
    const std::string loaded = folder.addAsModule("accepting", "gputransforms");
    const std::string copy = folder.addAsModule("accepting", "cputransforms");
    CapturingLogger logger;
    Host host;

    // A null list with count 0 asks for the whole table of modules.
    EXPECT_TRUE(host.loadPlugins(nullptr, 0, folder.path().c_str()).isSuccess());

    // One initialize and one register: the copy's entry points never ran.
    EXPECT_EQ(folder.trace(), (Lines{"accepting initialize", "accepting register"}));
    const std::string refusal = "Couldn't load '" + copy + "' dynamic plugin: Error while loading plugin (" + copy +
                                "): it is a copy of the plugin loaded from '" + loaded + "' (build ID ";
    const Lines warnings = linesOfLevel(logger, 2);
    ASSERT_EQ(warnings.size(), 4u); // the copy and the three missing files
    // In table order the copy, cputransforms, follows the missing opencltransforms and
    // cpufmatransforms files. Only the start is compared because the message ends with the build
    // ID.
    EXPECT_EQ(warnings[2].rfind(refusal, 0), 0u) << warnings[2];
    EXPECT_EQ(host.getTransformCount(), 1u);
    EXPECT_EQ(host.getComputeDeviceManager().getPlatformCount(), 1u);
    host.unloadPlugins();

    // Once the first is unloaded, the copy is a module like any other.
    const char* paths[] = {copy.c_str()};
    EXPECT_TRUE(host.loadPluginFiles(paths, 1).isSuccess());
    host.unloadPlugins();
}

// The same file, named again by the same path, by a symlink or by a path with a ./ step, is
// refused as already loaded, naming the first path. Each refusal is logged at level 1, and the
// overall Result is code 8.
TEST(PluginLoading, TheLoadedFileNamedAgainIsRefusedAsAlreadyLoaded)
{
    PluginFixtureFolder folder;
    const std::string loaded = folder.add("accepting", "libaccepting.9.0.1.so");
    const std::string link = folder.path() + "/liblink.9.0.1.so";
    std::filesystem::create_symlink(loaded, link);
    const std::string sameFolderAgain = folder.path() + "/./libaccepting.9.0.1.so";
    CapturingLogger logger;
    Host host;

    const char* paths[] = {loaded.c_str(), loaded.c_str(), link.c_str(), sameFolderAgain.c_str()};
    EXPECT_EQ(host.loadPluginFiles(paths, 4),
              Result(8, "Some requested plugins could not be loaded. See log for details."));

    // Only the first naming of the file ran its entry points.
    EXPECT_EQ(folder.trace(), (Lines{"accepting initialize", "accepting register"}));
    Lines expected;
    for (const std::string& again : {loaded, link, sameFolderAgain}) {
        expected.push_back("Error registering '" + again + "' dynamic plugin: Error while loading plugin (" + again +
                           "): it is the plugin already loaded from '" + loaded + "' (the same file)'.");
    }
    EXPECT_EQ(linesOfLevel(logger, 1), expected);
    EXPECT_EQ(host.getTransformCount(), 1u);
    host.unloadPlugins();
}

TEST(PluginLoading, ModuleOfAnotherInterfaceVersionOrADataExportIsRefusedUncalledAndTheNextOneLoaded)
{
    // A module built for another layout of the types that cross the interface would misread
    // them: it is asked its version and nothing else. An export that is a data object is never
    // called: the call would jump into data.
    const std::string takes = "; this host takes version " + std::to_string(kPluginInterfaceVersion);
    // Each case is checked twice. Through loadPlugins the refusal is a level 2 line and the next
    // module of the platform's row is tried. Through loadPluginFiles it is a level 1 line and the
    // overall Result is code 8.
    const struct {
        const char* fixture;
        std::string reason;
    } cases[] = {
        {"interface_version_2", "it was built for plug-in interface version 2" + takes},
        {"data_interface_version",
         "its export 'quorimagesdkplugin_interface_version' is not a function (ELF symbol type 1)"},
        {"data_register", "its export 'quorimagesdkplugin_register' is not a function (ELF symbol type 1)"},
    };
    const Types::UUID cpu[] = {cpuPlatformId()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        {
            PluginFixtureFolder folder;
            const std::string refused = folder.addAsModule(c.fixture, "cpufmatransforms");
            const std::string accepted = folder.addAsModule("accepting", "cputransforms");
            CapturingLogger logger;
            Host host;
            EXPECT_TRUE(host.loadPlugins(cpu, 1, folder.path().c_str()).isSuccess());
            EXPECT_EQ(linesOfLevel(logger, 2), (Lines{"Couldn't load '" + refused + "' dynamic plugin: Error while " +
                                                      "loading plugin (" + refused + "): " + c.reason}));
            // The refused fixture appears nowhere in the trace: none of its entry points ran.
            EXPECT_EQ(folder.trace(), (Lines{"accepting initialize", "accepting register"}));
            EXPECT_EQ(host.getPluginPath(cpuPlatformId()), accepted);
            host.unloadPlugins();
        }
        {
            PluginFixtureFolder folder;
            const std::string refused = folder.add(c.fixture, "librefused.9.0.1.so");
            const std::string accepted = folder.add("accepting", "libaccepting.9.0.1.so");
            CapturingLogger logger;
            Host host;
            const char* paths[] = {refused.c_str(), accepted.c_str()};
            EXPECT_EQ(host.loadPluginFiles(paths, 2),
                      Result(8, "Some requested plugins could not be loaded. See log for details."));
            EXPECT_EQ(linesOfLevel(logger, 1), (Lines{"Error registering '" + refused + "' dynamic plugin: Error " +
                                                      "while loading plugin (" + refused + "): " + c.reason + "'."}));
            EXPECT_EQ(folder.trace(), (Lines{"accepting initialize", "accepting register"}));
            EXPECT_EQ(host.getTransformCount(), 1u);
            EXPECT_EQ(host.getPluginPath(cpuPlatformId()), accepted);
            host.unloadPlugins();
        }
    }
}

TEST(PluginLoading, ModuleOfTheFourEntryPointsAloneLoadsAndRegisters)
{
    // Without the version export a module is of the four entry points' layout, which is this one.
    const Types::UUID cpu[] = {cpuPlatformId()};
    PluginFixtureFolder folder;
    const std::string module = folder.addAsModule("unversioned", "cpufmatransforms");
    CapturingLogger logger;
    Host host;
    EXPECT_TRUE(host.loadPlugins(cpu, 1, folder.path().c_str()).isSuccess());
    EXPECT_EQ(folder.trace(), (Lines{"unversioned initialize", "unversioned register"}));
    EXPECT_EQ(host.getTransformCount(), 1u);
    EXPECT_EQ(host.getPluginPath(cpuPlatformId()), module);
    host.unloadPlugins();
    // Unloading calls unregister, releases the module's builder and then calls uninitialize, in
    // that order.
    EXPECT_EQ(folder.trace(), (Lines{"unversioned initialize", "unversioned register", "unversioned unregister",
                                     "unversioned builder-destroyed", "unversioned uninitialize"}));
}

TEST(PluginLoading, ModuleWhoseRegisterIsAnIndirectFunctionLoadsAndRegisters)
{
    // The loader hands out the implementation that the export's resolver picks, which no exported
    // symbol names: it is a function all the same.
    PluginFixtureFolder folder;
    const std::string module = folder.add("ifunc_register", "libifunc.9.0.1.so");
    CapturingLogger logger;
    Host host;
    const char* paths[] = {module.c_str()};
    // On failure, firstLoadingFailure is streamed to show why the module was refused.
    EXPECT_TRUE(host.loadPluginFiles(paths, 1).isSuccess()) << host.firstLoadingFailure();
    EXPECT_EQ(host.getTransformCount(), 1u);
    EXPECT_EQ(host.getPluginPath(cpuPlatformId()), module);
    host.unloadPlugins();
    EXPECT_EQ(folder.trace(),
              (Lines{"ifunc_register initialize", "ifunc_register register", "ifunc_register unregister",
                     "ifunc_register builder-destroyed", "ifunc_register uninitialize"}));
}

TEST(PluginLoading, ModuleFileThatIsNotRegularIsRefusedAndTheNextOneTried)
{
    // The loader would wait forever for a writer of a FIFO.
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "symlink to a FIFO" : "FIFO");
        PluginFixtureFolder folder;
        // Without the link, the FIFO itself has the module's file name. With it, the FIFO is
        // elsewhere and the module's name is a symlink to it, so the host must judge the file the
        // link leads to.
        const std::string fifo = folder.path() + (throughLink ? "/pipe" : "/libcpufmatransforms.9.0.1.so");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string refused = folder.path() + "/libcpufmatransforms.9.0.1.so";
        if (throughLink) {
            std::filesystem::create_symlink(fifo, refused);
        }
        const std::string accepted = folder.addAsModule("accepting", "cputransforms");
        CapturingLogger logger;
        Host host;

        const Types::UUID platforms[] = {cpuPlatformId()};
        // The refusal is a level 2 line, and the CPU row goes on to the accepting module.
        EXPECT_TRUE(host.loadPlugins(platforms, 1, folder.path().c_str()).isSuccess());
        EXPECT_EQ(linesOfLevel(logger, 2),
                  (Lines{"Couldn't load '" + refused + "' dynamic plugin: Error while loading plugin (" + refused +
                         "): not a regular file"}));
        EXPECT_EQ(host.getPluginPath(cpuPlatformId()), accepted);
        host.unloadPlugins();
    }
}

// Requested platform lists and their results. A platform named twice loads once. An unrecognised
// platform is logged at level 1 and makes the Result a refusal whose code depends on whether
// another platform loaded. An empty list means the whole table.
TEST(PluginLoading, RequestedPlatformsAndTheirResult)
{
    const std::string unknownText = TestSupport::kUnknownPlatformId;
    const Types::UUID unknown(unknownText.c_str());
    const Types::UUID cpu = cpuPlatformId();
    const std::string some = "Some requested platforms could not be loaded. See log for details.";
    const std::string none = "No platforms could be loaded. See log for details.";
    struct Case {
        const char* name;
        std::vector<Types::UUID> platforms;
        bool withModule;
        int32_t code;
        std::string message;
        size_t registrations; // how often the accepting module registered
        size_t errorLines;
    };
    // Tracing one case: {unknown, cpu} gives one level 1 line for the unknown platform, one
    // register of the accepting module for cpu, and code 8 with the message for some platforms.
    const Case cases[] = {
        {"same platform twice counts once", {cpu, cpu}, true, 0, "", 1, 0},
        {"unknown platform only", {unknown}, true, 5, some, 0, 1},
        {"unknown and loadable platform", {unknown, cpu}, true, 8, some, 1, 1},
        {"whole table", {}, true, 0, "", 1, 0},
        {"whole table, nothing loadable", {}, false, 8, none, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PluginFixtureFolder folder;
        if (c.withModule) {
            folder.addAsModule("accepting", "cputransforms");
        }
        CapturingLogger logger;
        Host host;
        // An empty list is passed as null with count 0, which is the whole-table request.
        Result result = host.loadPlugins(c.platforms.empty() ? nullptr : c.platforms.data(), c.platforms.size(),
                                         folder.path().c_str());
        EXPECT_EQ(result.getCode(), c.code);
        EXPECT_EQ(result.getMessage(), c.message);
        size_t registrations = 0;
        for (const std::string& line : folder.trace()) {
            // The bool adds 0 or 1, counting the accepting module's register calls.
            registrations += line == "accepting register";
        }
        EXPECT_EQ(registrations, c.registrations);
        const Lines errors = linesOfLevel(logger, 1);
        ASSERT_EQ(errors.size(), c.errorLines);
        if (c.errorLines) {
            EXPECT_EQ(errors[0], "QUOR Image SDK didn't recognize requested compute platform '" + unknownText + "'.");
        }
        host.unloadPlugins();
    }
}

// With an empty folder every module of the table fails to load, so the order of the five level 2
// lines is the order in which the host tries them.
TEST(PluginLoading, WholeTableIsTriedInTableOrder)
{
    PluginFixtureFolder folder;
    CapturingLogger logger;
    Host host;
    const std::string dir = folder.path() + "/";
    host.loadPlugins(nullptr, 0, folder.path().c_str());

    const Lines warnings = linesOfLevel(logger, 2);
    const char* names[] = {"gputransforms", "opencltransforms", "cpufmatransforms", "cputransforms", "metaltransforms"};
    ASSERT_EQ(warnings.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const std::string start =
            "Couldn't load '" + dir + "lib" + names[i] + ".9.0.1.so' dynamic plugin: Error while loading plugin (";
        EXPECT_EQ(warnings[i].rfind(start, 0), 0u) << warnings[i];
    }
}

// A module missing an export is refused before any of its code runs. A module whose register
// refuses has only initialize and register called, with no unregister or uninitialize afterwards.
// Neither module is kept.
TEST(PluginLoading, RefusedAndIncompleteModulesAreNotKept)
{
    PluginFixtureFolder folder;
    const std::string missing = folder.add("missing_export", "libmissing.9.0.1.so");
    const std::string refusing = folder.add("refusing", "librefusing.9.0.1.so");
    CapturingLogger logger;
    Host host;

    const char* paths[] = {missing.c_str(), refusing.c_str()};
    Result result = host.loadPluginFiles(paths, 2);
    // With both files refused the Result is code 9; with an empty list it is code 1 with the
    // message that no plugins could be loaded.
    EXPECT_EQ(result, Result(9, "Some requested plugins could not be loaded. See log for details."));
    // The incomplete module is refused before any call; the refusing one sees only two.
    EXPECT_EQ(folder.trace(), (Lines{"refusing initialize", "refusing register"}));
    const Lines errors = linesOfLevel(logger, 1);
    ASSERT_EQ(errors.size(), 2u);
    // The message names the missing export, then the loader's error text, which is not compared.
    EXPECT_EQ(errors[0].rfind("Error registering '" + missing + "' dynamic plugin: Error registering dynamic plugin '" +
                                  missing + "'. Symbol 'quorimagesdkplugin_unregister' was not found. Error: ",
                              0),
              0u)
        << errors[0];
    EXPECT_EQ(errors[1], "Error registering '" + refusing + "' dynamic plugin: Platform incompatible.'.");

    EXPECT_EQ(host.loadPluginFiles(nullptr, 0), Result(1, "No plugins could be loaded. See log for details."));
    host.unloadPlugins();
    EXPECT_EQ(folder.trace().size(), 2u) << "no unregister or uninitialize for refused modules";
}

// A logger that asks the host's device manager about its platforms on every line: the host calls it
// on the loading thread, in the middle of a load, where the loading thread may use the manager.
TEST(PluginLoading, ALoggerCalledWhileAModuleLoadsAsksTheDeviceManager)
{
    // Calls back into the host from inside log(). For each line, answers records the platform
    // count and the code of a createDevice for CUDA.
    class AskingLogger final : public ILogger {
    public:
        explicit AskingLogger(Host& host)
            : m_host(host)
        {
            // Installs itself as the logger for its lifetime; the destructor removes it.
            setLogger(this);
        }
        ~AskingLogger() { setLogger(nullptr); }
        // Does nothing: the object lives on the stack and its scope frees it.
        void destroy() override {}
        void log(int32_t, const char*, const char*, int32_t) override
        {
            Platform::IComputeDeviceManager& manager = m_host.getComputeDeviceManager();
            SharedPtr<Platform::IComputeDevice> device;
            answers.push_back(std::to_string(manager.getPlatformCount()) + " " +
                              std::to_string(manager.createDevice(cudaPlatformId(), 0, device).getCode()));
        }
        std::vector<std::string> answers;

    private:
        Host& m_host;
    };

    PluginFixtureFolder folder;
    const std::string refusing = folder.add("refusing", "librefusing.9.0.1.so");
    Host host;
    // Declared after host so that it is destroyed first and stops calling into the host before the
    // host goes.
    AskingLogger logger(host);
    const char* paths[] = {refusing.c_str()};
    EXPECT_FALSE(host.loadPluginFiles(paths, 1).isSuccess());
    host.unloadPlugins();
    // The refusal's line, asked in the middle of the load: a host of no platform, so no manager for
    // CUDA's (ResultCodeInvalidState).
    EXPECT_EQ(logger.answers, std::vector<std::string>{"0 8"});
}

TEST(PluginLoading, NullAndEmptyPathsAreRefusedBeforeTheLoader)
{
    // The loader takes an empty path for the host program itself.
    const struct {
        const char* path;
        const char* logged;
    } cases[] = {
        {nullptr, "Error registering '' dynamic plugin: Plugin path cannot be null.'."},
        {"", "Error registering '' dynamic plugin: Plugin path cannot be empty.'."},
    };
    for (const auto& c : cases) {
        CapturingLogger logger;
        Host host;
        const char* paths[] = {c.path};
        // Both paths are refused by the host itself with code 5 and logged at level 1 with an
        // empty name; nothing is registered.
        EXPECT_EQ(host.loadPluginFiles(paths, 1),
                  Result(5, "Some requested plugins could not be loaded. See log for details."));
        EXPECT_EQ(linesOfLevel(logger, 1), Lines{c.logged});
        EXPECT_EQ(host.getTransformCount(), 0u);
    }
}

// A module that registers and then refuses has both of its builders released before it is closed.
// Afterwards the host holds only the accepting module's registrations.
TEST(PluginLoading, RegistrationsOfAModuleThatRefusesAreWithdrawnBeforeItIsClosed)
{
    PluginFixtureFolder folder;
    const std::string accepting = folder.add("accepting", "libaccepting.9.0.1.so");
    const std::string refusing = folder.add("registers_then_refuses", "librefusing.9.0.1.so");
    const Types::UUID shared(TestSupport::kSharedTransformId);
    const Types::UUID refused(TestSupport::kRefusedTransformId);
    Host host;
    const char* first[] = {accepting.c_str()};
    ASSERT_TRUE(host.loadPluginFiles(first, 1).isSuccess());

    const char* second[] = {refusing.c_str()};
    // Code 9, as when every requested file is refused.
    EXPECT_EQ(host.loadPluginFiles(second, 1).getCode(), 9);

    // Both of its builders went while its code was still loaded, and nothing it registered stays.
    EXPECT_EQ(folder.trace(), (Lines{"accepting initialize", "accepting register", "registers_then_refuses initialize",
                                     "registers_then_refuses register", "registers_then_refuses builder-destroyed",
                                     "registers_then_refuses builder-destroyed"}));
    auto& managers = host.getComputeDeviceManager();
    ASSERT_EQ(managers.getPlatformCount(), 1u);
    EXPECT_EQ(managers.getPlatformId(0), cpuPlatformId());
    EXPECT_FALSE(host.isRegistered(refused));
    EXPECT_EQ(host.getTransformCount(), 1u);
    SharedPtr<Transform::ITransformFactory> factory = host.createFactory(shared);
    auto* builder = static_cast<StubTransformFactory*>(factory.get())->builder();
    EXPECT_EQ(builder->getPlatformCount(shared), 1u);
    // No CUDA registration of shared remains.
    EXPECT_FALSE(builder->supportsPlatform(shared, cudaPlatformId()));
    factory.reset();
    host.unloadPlugins();
}

// A module that accepts after the host refused one of its registrations is refused whole: it is
// unregistered and uninitialized, what it registered is withdrawn (and only that, though it asks to
// unregister what another module holds), and the next path is still tried.
TEST(PluginLoading, AModuleWhoseRegistrationTheHostRefusedIsWithdrawnWhole)
{
    PluginFixtureFolder folder;
    const std::string accepting = folder.add("accepting", "libaccepting.9.0.1.so");
    const std::string refused = folder.add("registers_refused", "librefused.9.0.1.so");
    const std::string unknown = folder.add("unknown_platform", "libunknown.9.0.1.so");
    const Types::UUID shared(TestSupport::kSharedTransformId);
    const Types::UUID unknownPlatform(TestSupport::kUnknownPlatformId);
    CapturingLogger logger;
    Host host;

    const char* paths[] = {accepting.c_str(), refused.c_str(), unknown.c_str()};
    EXPECT_EQ(host.loadPluginFiles(paths, 3),
              Result(8, "Some requested plugins could not be loaded. See log for details."));

    // The refused module still has unregister and uninitialize called. One of its builders is
    // released before its unregister runs and one after its uninitialize. The third module is
    // still tried afterwards.
    EXPECT_EQ(folder.trace(), (Lines{"accepting initialize", "accepting register", "registers_refused initialize",
                                     "registers_refused register", "registers_refused builder-destroyed",
                                     "registers_refused unregister", "registers_refused uninitialize",
                                     "registers_refused builder-destroyed", "unknown_platform initialize",
                                     "unknown_platform register"}));
    const std::string failure = "Error registering '" + refused +
                                "' dynamic plugin: QuorImageSdk has already registered transform factory for "
                                "Transform '5f0e1d2c-3b4a-4c5d-8e6f-00000000000a' with PlatformId "
                                "'6a4378d6-6ed5-11ea-bc55-0242ac130003'.'.";
    EXPECT_EQ(linesOfLevel(logger, 1), Lines{failure});
    // firstLoadingFailure holds the same text as the logged error.
    EXPECT_EQ(host.firstLoadingFailure(), failure);

    auto& managers = host.getComputeDeviceManager();
    ASSERT_EQ(managers.getPlatformCount(), 2u);
    EXPECT_EQ(managers.getPlatformId(0), cpuPlatformId());
    // The unknown_platform module's manager follows the CPU one: platforms are listed in load
    // order.
    EXPECT_EQ(managers.getPlatformId(1), unknownPlatform);
    EXPECT_FALSE(host.isRegistered(Types::UUID(TestSupport::kRefusedTransformId)));
    EXPECT_EQ(host.getPluginPath(cudaPlatformId()), nullptr);
    SharedPtr<Transform::ITransformFactory> factory = host.createFactory(shared);
    ASSERT_TRUE(factory);
    auto* builder = static_cast<StubTransformFactory*>(factory.get())->builder();
    EXPECT_TRUE(builder->supportsPlatform(shared, cpuPlatformId())) << "the accepting module's stays";
    // The shared transform's builders come from two modules, one for each platform.
    EXPECT_TRUE(builder->supportsPlatform(shared, unknownPlatform));
    factory.reset();
    host.unloadPlugins();
    EXPECT_EQ(managers.getPlatformCount(), 0u);
    EXPECT_EQ(host.getTransformCount(), 0u);
}

// What a host's registries hold: each platform, and each transform with the platforms of its builders.
std::string registries(Host& host)
{
    std::ostringstream out;
    auto& managers = host.getComputeDeviceManager();
    for (size_t p = 0; p < managers.getPlatformCount(); ++p) {
        out << "platform " << managers.getPlatformId(p) << '\n';
    }
    for (size_t t = 0; t < host.getTransformCount(); ++t) {
        const Types::UUID transform = host.getTransformId(t);
        // The factory lives only for this iteration, so no builder is kept beyond the call.
        SharedPtr<Transform::ITransformFactory> factory = host.createFactory(transform);
        auto* builder = static_cast<StubTransformFactory*>(factory.get())->builder();
        out << "transform " << transform << ':';
        for (uint64_t p = 0; p < builder->getPlatformCount(transform); ++p) {
            out << ' ' << builder->getPlatformId(transform, p);
        }
        out << '\n';
    }
    return out.str();
}

// Each allocation of a loading refused in turn: every module is still tried, and each is loaded
// whole or not at all; the registries are those of a host that loaded only the modules that
// loaded, which is the oracle (a fresh host loading them without a refusal). Unloading leaves
// nothing, and the next loading loads everything.
TEST(PluginLoading, AShortageWhileLoadingLoadsEachModuleWholeOrNotAtAll)
{
    PluginFixtureFolder folder;
    const std::string accepting = folder.add("accepting", "libaccepting.9.0.1.so");
    const std::string unknown = folder.add("unknown_platform", "libunknown.9.0.1.so");
    // Gives the registries of a fresh host that loads only the given paths. paths.empty()
    // short-circuits, so the empty case loads nothing.
    const auto loadedAlone = [&](std::vector<const char*> paths) {
        Host host;
        EXPECT_TRUE(paths.empty() || host.loadPluginFiles(paths.data(), paths.size()).isSuccess());
        std::string held = registries(host);
        host.unloadPlugins();
        return held;
    };
    const std::string both = loadedAlone({accepting.c_str(), unknown.c_str()});
    // The three states a failed load may leave: only the first module, only the second, or
    // nothing.
    const std::vector<std::string> partial = {loadedAlone({accepting.c_str()}), loadedAlone({unknown.c_str()}),
                                              loadedAlone({})};

    // Kept mapped, so that the loader does not run their initialisers again: a refusal there is
    // the loader's to survive, not the host's.
    void* mapped[] = {dlopen(accepting.c_str(), RTLD_NOW), dlopen(unknown.c_str(), RTLD_NOW)};
    ASSERT_NE(mapped[0], nullptr);
    ASSERT_NE(mapped[1], nullptr);
    CapturingLogger logger;
    const char* paths[] = {accepting.c_str(), unknown.c_str()};
    // The loop counts refused up from 1, once per index, and stops when runWithAllocationRefused
    // returns false.
    bool reached = true;
    for (size_t refused = 1; reached; ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " refused");
        Host host;
        Result result;
        // Marks where this iteration's calls start, since the trace grows across iterations.
        const size_t traced = folder.trace().size();
        reached = TestSupport::runWithAllocationRefused(refused, [&] { result = host.loadPluginFiles(paths, 2); });
        const std::string held = registries(host);
        if (result.isSuccess()) {
            EXPECT_EQ(held, both);
        } else {
            // Streams result and held, so a failing index shows the state it left.
            EXPECT_NE(std::find(partial.begin(), partial.end(), held), partial.end()) << result << "\n" << held;
        }
        // A first module refused once it was called leaves the next one to be tried.
        const Lines calls = folder.trace();
        const bool firstCalled = std::find(calls.begin() + static_cast<std::ptrdiff_t>(traced), calls.end(),
                                           "accepting initialize") != calls.end();
        // If the first module's initialize ran in this iteration but the load left neither both
        // modules nor the first alone, the first was refused, and the second must then have loaded
        // alone.
        if (firstCalled && held != both && held != partial[0]) {
            EXPECT_EQ(held, partial[1]) << result;
        }
        host.unloadPlugins();
        // A host that survived a refusal is empty after unloading and can still load both modules
        // in full.
        EXPECT_EQ(registries(host), "");
        ASSERT_TRUE(host.loadPluginFiles(paths, 2).isSuccess());
        EXPECT_EQ(registries(host), both);
        host.unloadPlugins();
    }
    // Closed in the reverse of the order of opening, dropping the references this test held.
    dlclose(mapped[1]);
    dlclose(mapped[0]);
}

// Whether the loader still has the library at path open.
bool stillLoaded(const std::string& path)
{
    // RTLD_NOLOAD returns a handle only for a library already loaded, without loading it; the
    // dlclose gives back the reference that this dlopen added.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// Sets the throwing module's choice for its scope.
class ThrowChoice {
public:
    // Overwrite 1 replaces any earlier choice; the destructor removes it, so a choice does not
    // leak into the next case.
    explicit ThrowChoice(const std::string& choice) { setenv(TestSupport::kThrowVariable, choice.c_str(), 1); }
    ~ThrowChoice() { unsetenv(TestSupport::kThrowVariable); }
    // Copying is deleted so that one object alone unsets the variable.
    ThrowChoice(const ThrowChoice&) = delete;
    ThrowChoice& operator=(const ThrowChoice&) = delete;
};

// Each kind a module may throw, with the Result the host makes of it.
struct ThrownKind {
    const char* kind;
    Result expected;
};

// Each kind is paired with the Result the host should make of it. A thrown Result keeps its code
// and text, and a shortage becomes Result::outOfMemory(). A std::exception becomes code 1 quoting
// its text, and any other type becomes code 1 with a fixed text.
std::vector<ThrownKind> thrownKinds()
{
    using TestSupport::kThrownCode;
    using TestSupport::kThrownText;
    return {
        {"Result", Result(kThrownCode, kThrownText)},
        {"shortage Result", Result::outOfMemory()},
        {"std::runtime_error", Result(1, (std::string("std::exception '") + kThrownText + "' occurred").c_str())},
        {"std::bad_alloc", Result::outOfMemory()},
        {"own type", Result(1, "unknown exception occurred")},
        {"own std::exception",
         Result(1, (std::string("std::exception '") + TestSupport::kOwnExceptionText + "' occurred").c_str())},
    };
}

// The text operator<< gives for a Result, as the unload warnings print it.
std::string streamed(const Result& result)
{
    std::ostringstream text;
    text << result;
    return text.str();
}

// Every kind of exception, from every entry point that loading calls: the module is refused with
// the Result made of it, read while the module was loaded; nothing it registered stays, it is
// closed, and the same file, throwing nothing, then loads.
TEST(PluginLoading, WhatAModuleThrowsWhileItLoadsIsItsRefusal)
{
    PluginFixtureFolder folder;
    const std::string module = folder.add("throwing", "libthrowing.9.0.1.so");
    const char* paths[] = {module.c_str()};
    // Each entry point called at load is made to throw each kind in turn.
    for (const char* entryPoint : TestSupport::kEntryPointsCalledAtLoad) {
        for (const ThrownKind& thrown : thrownKinds()) {
            const std::string choice = std::string(entryPoint) + " " + thrown.kind;
            SCOPED_TRACE(choice);
            CapturingLogger logger;
            Host host;
            {
                // The choice is set only around the first load, so the retry below runs without
                // throwing.
                const ThrowChoice throwing(choice);
                EXPECT_EQ(host.loadPluginFiles(paths, 1).getCode(), thrown.expected.getCode());
            }
            // The refusal is one level 1 line carrying the Result's message.
            EXPECT_EQ(linesOfLevel(logger, 1), (Lines{"Error registering '" + module +
                                                      "' dynamic plugin: " + thrown.expected.getMessage() + "'."}));
            EXPECT_EQ(registries(host), "");
            // The refused module is closed, not left mapped.
            EXPECT_FALSE(stillLoaded(module));
            ASSERT_TRUE(host.loadPluginFiles(paths, 1).isSuccess());
            EXPECT_EQ(host.getTransformCount(), 1u);
            host.unloadPlugins();
        }
    }
}

// Every kind of exception, from each entry point that unloading calls: the host logs it, withdraws
// what the module registered when its unregister threw, still calls its uninitialize, and closes it.
TEST(PluginLoading, WhatAModuleThrowsWhileItUnloadsIsLoggedAndItIsWithdrawnAndClosed)
{
    PluginFixtureFolder folder;
    const std::string module = folder.add("throwing", "libthrowing.9.0.1.so");
    const char* paths[] = {module.c_str()};
    for (const char* entryPoint : TestSupport::kEntryPointsCalledAtUnload) {
        for (const ThrownKind& thrown : thrownKinds()) {
            const std::string choice = std::string(entryPoint) + " " + thrown.kind;
            SCOPED_TRACE(choice);
            CapturingLogger logger;
            Host host;
            // The choice stays set through loading and unloading; it names an entry point called
            // only at unload, so the load succeeds.
            const ThrowChoice throwing(choice);
            ASSERT_TRUE(host.loadPluginFiles(paths, 1).isSuccess());
            // Marks the start of the unload's calls.
            const size_t traced = folder.trace().size();
            host.unloadPlugins();
            // A throw while unloading becomes a level 2 line naming the entry point and the
            // streamed Result.
            EXPECT_EQ(linesOfLevel(logger, 2),
                      (Lines{"Plugin '" + module + "' failed to " + entryPoint + ": " + streamed(thrown.expected)}));
            EXPECT_EQ(registries(host), "");
            const Lines calls = folder.trace();
            // Whichever entry point threw, unregister, the builder release and uninitialize all
            // ran, in that order.
            EXPECT_EQ(Lines(calls.begin() + static_cast<std::ptrdiff_t>(traced), calls.end()),
                      (Lines{"throwing unregister", "throwing builder-destroyed", "throwing uninitialize"}));
            EXPECT_FALSE(stillLoaded(module));
        }
    }
}

// A module that removes what others registered while it registers, and then refuses (by its
// result, or by throwing), leaves the registries as they were: what it removed is back in its
// place, with the same objects, and what it added is gone.
TEST(PluginLoading, AModuleThatRemovesRegistrationsAndRefusesLeavesThemAsTheyWere)
{
    PluginFixtureFolder folder;
    const std::string module = folder.add("removes_then_refuses", "libremoves.9.0.1.so");
    const char* paths[] = {module.c_str()};
    const Types::UUID shared(TestSupport::kSharedTransformId);
    const Types::UUID other(TestSupport::kUnknownPlatformTransformId);
    // With the empty choice the module refuses by its register Result, giving code 9. With
    // "register Result" its register throws a Result, whose code, kThrownCode, is returned.
    for (const char* refusal : {"", "register Result"}) {
        SCOPED_TRACE(refusal);
        bool sharedBuilderDestroyed = false;
        bool otherBuilderDestroyed = false;
        // The count of three lets a check below tell this stub apart from any other manager for
        // the platform.
        TestSupport::StubDeviceManager cpu(cpuPlatformId(), 1, 3);
        TestSupport::StubDeviceManager metal(Platform::metalPlatformId());
        Host host;
        ASSERT_TRUE(host.registerComputeDeviceManager(&cpu).isSuccess());
        ASSERT_TRUE(host.registerComputeDeviceManager(&metal).isSuccess());
        // The destroyed flags show whether the host kept these builders through the module's
        // refusal.
        const auto builder = [](const Types::UUID& platform, bool* destroyed) {
            return SharedPtr<Transform::ITransformInstanceBuilder>(
                new TestSupport::StubInstanceBuilder(platform, nullptr, [destroyed] { *destroyed = true; }));
        };
        ASSERT_TRUE(host.registerTransformFactory(shared, cpuPlatformId(), &StubTransformFactory::create,
                                                  builder(cpuPlatformId(), &sharedBuilderDestroyed))
                        .isSuccess());
        ASSERT_TRUE(host.registerTransformFactory(other, cpuPlatformId(), &StubTransformFactory::create,
                                                  builder(cpuPlatformId(), &otherBuilderDestroyed))
                        .isSuccess());
        // A snapshot taken before the module runs, compared whole afterwards.
        const std::string before = registries(host);

        setenv(TestSupport::kThrowVariable, refusal, 1);
        EXPECT_EQ(host.loadPluginFiles(paths, 1).getCode(), *refusal ? TestSupport::kThrownCode : 9);
        unsetenv(TestSupport::kThrowVariable);

        // Same text, builders not destroyed and the same cpu manager: what the module removed was
        // put back, not re-created.
        EXPECT_EQ(registries(host), before);
        EXPECT_FALSE(sharedBuilderDestroyed);
        EXPECT_FALSE(otherBuilderDestroyed);
        EXPECT_EQ(host.getComputeDeviceManager().getDeviceCount(cpuPlatformId()), 3u) << "the same CPU manager";
        // shared was registered first and is back at index 0.
        EXPECT_EQ(host.getTransformId(0), shared) << "in its place";
        EXPECT_EQ(host.getPluginPath(cudaPlatformId()), nullptr);
        EXPECT_FALSE(stillLoaded(module));
        // Withdraws this case's own registrations so the next case starts from an empty table.
        ASSERT_TRUE(host.unregisterTransformFactory(shared, cpuPlatformId()).isSuccess());
        ASSERT_TRUE(host.unregisterTransformFactory(other, cpuPlatformId()).isSuccess());
    }
}

// Each module serves its own platform, and instances of a transform registered by both go to the
// module of the requested platform. Unloading goes module by module in load order, and a second
// unloadPlugins calls nothing.
TEST(PluginLoading, ModulesServeTheirPlatformsAndUnloadInLoadOrder)
{
    PluginFixtureFolder folder;
    const std::string accepting = folder.add("accepting", "libaccepting.9.0.1.so");
    const std::string unknown = folder.add("unknown_platform", "libunknown.9.0.1.so");
    const Types::UUID unknownPlatform(TestSupport::kUnknownPlatformId);
    const Types::UUID shared(TestSupport::kSharedTransformId);
    Host host;
    const char* paths[] = {accepting.c_str(), unknown.c_str()};
    ASSERT_TRUE(host.loadPluginFiles(paths, 2).isSuccess());

    EXPECT_EQ(host.getPluginPath(cpuPlatformId()), accepting);
    EXPECT_EQ(host.getPluginPath(unknownPlatform), unknown);
    // The unknown_platform module's manager reports three devices.
    EXPECT_EQ(host.getComputeDeviceManager().getDeviceCount(unknownPlatform), 3u);
    EXPECT_EQ(host.getTransformCount(), 2u);
    {
        // The factory comes from the first module; instances from the module of the platform.
        SharedPtr<Transform::ITransformFactory> factory = host.createFactory(shared);
        ASSERT_TRUE(factory);
        auto* builder = static_cast<StubTransformFactory*>(factory.get())->builder();
        auto instance = builder->createInstance(shared, unknownPlatform, {}, {}, 0, false, 0);
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->getProcessingPlatformId(), unknownPlatform);
        // No module registered CUDA, so the builder throws.
        EXPECT_THROW(builder->createInstance(shared, cudaPlatformId(), {}, {}, 0, false, 0), Result);
    }

    host.unloadPlugins();
    // Each module is unregistered, has its builders released and is uninitialized before the next
    // module's unregister; unknown_platform releases two builders.
    EXPECT_EQ(folder.trace(),
              (Lines{"accepting initialize", "accepting register", "unknown_platform initialize",
                     "unknown_platform register", "accepting unregister", "accepting builder-destroyed",
                     "accepting uninitialize", "unknown_platform unregister", "unknown_platform builder-destroyed",
                     "unknown_platform builder-destroyed", "unknown_platform uninitialize"}));
    EXPECT_EQ(host.getComputeDeviceManager().getPlatformCount(), 0u);
    EXPECT_EQ(host.getTransformCount(), 0u);
    EXPECT_EQ(host.getPluginPath(unknownPlatform), nullptr);

    host.unloadPlugins();
    // The trace is unchanged: the second unload called no entry point.
    EXPECT_EQ(folder.trace().size(), 11u);
}

} // namespace
} // namespace QuorImageSdk::Plugin
