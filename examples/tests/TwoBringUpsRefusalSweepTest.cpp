// Two bring-ups of the SDK with the CUDA platform in one process, each followed by its shut-down,
// with each allocation of the process refused in turn, one per child process, counted on every
// thread, the loader's work and the initialisers of the libraries it loads included. Each
// bring-up's outcome is the one of a run that nothing refused (everything listed, the module's
// eleven transforms among it), a refusal with nothing left of what it did (the module refused with
// the CPU platform up, or a shortage with nothing up), or the one window where a refusal cannot be
// answered: a library's static initialiser that throws inside the loader, which ends the process
// (README, "Plug-in modules"). A module the loader left half-loaded is never taken for loaded. Each
// shut-down leaves nothing. And the same of a bring-up after a whole one, from a link to the plug-in
// folder (where the loader allocates to match the other name), after which a third loads the
// module. This program replaces the C library's allocation functions, which
// AddressSanitizer and ThreadSanitizer own: it runs in the release build.
#include "../road/MemoryShortage.h"
#include "AllocationRefusal.h"
#include "ChildProcess.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "SweepSupport.h"
#include "WrongOutcome.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using QuorImageSdk::Result;
using RoadTest::ChildOutcome;

// A child's exit status when it ended inside the loader by an exception that no caller can catch
// there (one whose outcome was wrong exits with RoadTest::kWrongOutcome).
constexpr int kWindow = 12;

// Set while this thread is inside dlopen.
thread_local bool t_inLoader = false;
// The report descriptor of this child, for the terminate handler.
int g_report = -1;

using Dlopen = void* (*)(const char*, int);
// Resolved before any child starts, so that no child's refusal meets the lookup.
const Dlopen g_nextDlopen = reinterpret_cast<Dlopen>(dlsym(RTLD_NEXT, "dlopen"));

[[noreturn]] void onTerminate()
{
    if (t_inLoader) {
        constexpr char kLine[] = "an exception ended the process inside the loader";
        [[maybe_unused]] const ssize_t written = write(g_report, kLine, sizeof kLine - 1);
        _exit(kWindow);
    }
    std::abort();
}

} // namespace

// The program's own dlopen calls (the SDK's, statically linked, among them) come here: the loader
// runs as it would, and whether the thread is inside it is known.
extern "C" void* dlopen(const char* file, int mode)
{
    const bool outer = std::exchange(t_inLoader, true);
    void* handle = g_nextDlopen(file, mode);
    t_inLoader = outer;
    return handle;
}

namespace {

// What the SDK lists: its platforms with their device counts, its transforms and whether each makes
// a factory. Empty when nothing is registered. Its own allocations are not counted.
std::string listing()
{
    const RoadTest::UncountedAllocations uncounted;
    std::ostringstream out;
    QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
    for (size_t p = 0; p < manager.getPlatformCount(); ++p) {
        const QuorImageSdk::Types::UUID platform = manager.getPlatformId(p);
        out << "platform " << platform << ": " << manager.getDeviceCount(platform) << " device(s)\n";
    }
    QuorImageSdk::Plugin::Host& host = QuorImageSdk::getHost();
    for (size_t t = 0; t < host.getTransformCount(); ++t) {
        const QuorImageSdk::Types::UUID transform = host.getTransformId(t);
        out << "transform " << transform << (host.createFactory(transform) ? "" : " without a factory") << '\n';
    }
    return out.str();
}

// What the reference run lists after a bring-up, and with the CPU platform alone.
struct Listings {
    std::string whole;
    std::string cpuAlone;
};

using Wrong = RoadTest::WrongOutcome;

Result bringUp(const char* folder = QIS_PLUGIN_FOLDER)
{
    const QuorImageSdk::Types::UUID platforms[] = {QuorImageSdk::Platform::cudaPlatformId()};
    return QuorImageSdk::initialize(platforms, 1, {}, folder);
}

// One bring-up from folder and its shut-down, judged; `which` names it in a report.
void bringUpAndDown(const Listings& expected, const std::string& which, const char* folder = QIS_PLUGIN_FOLDER)
{
    const Result result = bringUp(folder);
    const std::string listed = listing();
    const auto failed = [&](const std::string& how) {
        return Wrong{"the " + which + " bring-up " + how + " (" + std::to_string(result.getCode()) + " " +
                     result.getMessage() + ") and lists:\n" + listed};
    };
    if (result.isSuccess()) {
        if (listed != expected.whole)
            throw failed("succeeded");
    } else if (Road::isMemoryShortage(result)) {
        if (!listed.empty())
            throw failed("met a shortage");
    } else if (listed != expected.cpuAlone) {
        throw failed("refused the module");
    }
    QuorImageSdk::uninitialize();
    if (!listing().empty())
        throw Wrong{"after the " + which + " shut-down the SDK lists:\n" + listing()};
}

// In the child: the `refused`-th allocation refused (0: none, for the reference run, which tells
// the allocations and what the SDK lists).
int childRun(long refused, const Listings& expected, int report)
{
    g_report = report;
    std::set_terminate(onTerminate);
    try {
        if (refused == 0) {
            RoadTest::armAllocationRefusal(0);
            const Result result = bringUp();
            const std::string whole = listing();
            QuorImageSdk::uninitialize();
            const Result again = bringUp();
            QuorImageSdk::uninitialize();
            const long allocations = RoadTest::disarmAllocationRefusal();
            if (!result.isSuccess() || !again.isSuccess())
                throw Wrong{std::string("a bring-up that nothing refused failed: ") + result.getMessage() + " / " +
                            again.getMessage()};
            const Result withoutModules = QuorImageSdk::initialize(nullptr, 0, {}, QIS_PLUGIN_FOLDER "/none");
            const std::string cpuAlone = listing();
            QuorImageSdk::uninitialize();
            if (withoutModules.isSuccess())
                throw Wrong{"a bring-up without modules succeeded"};
            RoadTest::tell(report, std::to_string(allocations) + "\n" + whole + "--\n" + cpuAlone);
            return 0;
        }
        RoadTest::armAllocationRefusal(refused);
        bringUpAndDown(expected, "first");
        bringUpAndDown(expected, "second");
        RoadTest::disarmAllocationRefusal();
        return 0;
    } catch (...) {
        return RoadTest::reportWrongOutcome(report);
    }
}

constexpr size_t kChildrenAtOnce = 2;

// Runs childRun(refused) for each refusal from 1 to allocations, kChildrenAtOnce at a time; the
// refusals whose child met the loader's window, and the wrong outcomes by what they did.
struct SweepOutcome {
    std::string windows;
    std::map<std::string, std::vector<std::string>> wrong;
};

SweepOutcome sweep(long allocations, const std::string& what, const std::function<int(long, int)>& childRun)
{
    SweepOutcome outcome;
    std::deque<std::pair<long, RoadTest::RunningChild>> running;
    const auto finish = [&] {
        const ChildOutcome child = RoadTest::finishChild(running.front().second);
        if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == kWindow) {
            outcome.windows += " " + std::to_string(running.front().first);
        } else if (child.status != 0) {
            outcome.wrong[what].push_back("allocation " + std::to_string(running.front().first) + ": " +
                                          RoadTest::describe(child));
        }
        running.pop_front();
    };
    for (long refused = 1; refused <= allocations; ++refused) {
        running.emplace_back(refused, RoadTest::startChild([&](int report) { return childRun(refused, report); }));
        if (running.size() == kChildrenAtOnce)
            finish();
    }
    while (!running.empty())
        finish();
    return outcome;
}

// The stand-in starts a worker per usable CPU: two, so that the count does not move with the machine.
void useTwoCpus()
{
    cpu_set_t usable;
    ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
    const cpu_set_t two = RoadTest::firstCpus(usable, 2);
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
}

// The reference run's report: the allocations it counted, then what a whole bring-up lists, then
// what the CPU platform alone lists.
Listings listingsOf(const std::string& report, long& allocations)
{
    const size_t endOfCount = report.find('\n');
    const size_t apart = report.find("--\n");
    if (apart == std::string::npos)
        return {};
    allocations = std::stol(report.substr(0, endOfCount));
    return {report.substr(endOfCount + 1, apart - endOfCount - 1), report.substr(apart + 3)};
}

TEST(TwoBringUpsRefusalSweep, EachRefusalGivesTheUnrefusedOutcomeARefusalWithNothingLeftOrTheLoaderWindow)
{
    if (!RoadTest::refusesAllocations())
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
    useTwoCpus();
    ASSERT_NE(g_nextDlopen, nullptr);

    const ChildOutcome reference = RoadTest::runChild([](int report) { return childRun(0, Listings{}, report); });
    ASSERT_EQ(reference.status, 0) << RoadTest::describe(reference);
    long allocations = 0;
    const Listings expected = listingsOf(reference.report, allocations);
    ASSERT_GT(allocations, 0) << reference.report;
    size_t transforms = 0;
    for (size_t at = 0; (at = expected.whole.find("\ntransform ", at)) != std::string::npos; ++at)
        ++transforms;
    ASSERT_EQ(transforms, 11u) << expected.whole;
    ASSERT_NE(expected.cpuAlone.find("platform "), std::string::npos) << "the CPU platform is not listed";

    std::cout << "each of " << allocations << " allocations of two bring-ups refused in turn\n";
    const SweepOutcome outcome = sweep(allocations, "two bring-ups",
                                       [&](long refused, int report) { return childRun(refused, expected, report); });
    std::cout << "the refusals that met the loader's window:" << (outcome.windows.empty() ? " none" : outcome.windows)
              << '\n';
    RoadTest::reportWrongRefusals("", outcome.wrong);
}

// In the child: a whole bring-up and its shut-down, then one from another name of the plug-in folder
// (a link to it) with its `refused`-th allocation refused (0: none, for the reference run, which
// tells its allocations and what the SDK lists), judged as above, then a third from that name,
// which must list everything: the module that the first left in the process was held before the
// second's load, so its failure left nothing half-loaded.
int childRunThroughLink(long refused, const Listings& expected, const std::string& link, int report)
{
    g_report = report;
    std::set_terminate(onTerminate);
    try {
        const Result first = bringUp();
        const std::string whole = listing();
        QuorImageSdk::uninitialize();
        if (!first.isSuccess())
            throw Wrong{std::string("the first bring-up failed: ") + first.getMessage()};
        if (refused == 0) {
            RoadTest::armAllocationRefusal(0);
            const Result second = bringUp(link.c_str());
            QuorImageSdk::uninitialize();
            const long allocations = RoadTest::disarmAllocationRefusal();
            if (!second.isSuccess())
                throw Wrong{std::string("a bring-up through the link that nothing refused failed: ") +
                            second.getMessage()};
            const Result withoutModules = QuorImageSdk::initialize(nullptr, 0, {}, QIS_PLUGIN_FOLDER "/none");
            const std::string cpuAlone = listing();
            QuorImageSdk::uninitialize();
            static_cast<void>(withoutModules);
            RoadTest::tell(report, std::to_string(allocations) + "\n" + whole + "--\n" + cpuAlone);
            return 0;
        }
        RoadTest::armAllocationRefusal(refused);
        bringUpAndDown(expected, "second", link.c_str());
        RoadTest::disarmAllocationRefusal();
        const Result third = bringUp(link.c_str());
        const std::string listed = listing();
        QuorImageSdk::uninitialize();
        if (!third.isSuccess() || listed != expected.whole)
            throw Wrong{std::string("the third bring-up gave ") + third.getMessage() + " and lists:\n" + listed};
        return 0;
    } catch (...) {
        return RoadTest::reportWrongOutcome(report);
    }
}

TEST(TwoBringUpsRefusalSweep, AModuleLeftWholeIsNotTakenForHalfLoadedThroughAnotherNameOfItsFolder)
{
    if (!RoadTest::refusesAllocations())
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
    useTwoCpus();
    ASSERT_NE(g_nextDlopen, nullptr);
    char folder[] = "/tmp/qis-linked-plugins-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string link = std::string(folder) + "/plugins";
    ASSERT_EQ(symlink(QIS_PLUGIN_FOLDER, link.c_str()), 0);

    const ChildOutcome reference =
        RoadTest::runChild([&](int report) { return childRunThroughLink(0, Listings{}, link, report); });
    long allocations = 0;
    const Listings expected = listingsOf(reference.report, allocations);
    if (reference.status == 0 && allocations > 0) {
        std::cout << "each of " << allocations << " allocations of a bring-up through a link refused in turn\n";
        const SweepOutcome outcome = sweep(allocations, "a bring-up through a link", [&](long refused, int report) {
            return childRunThroughLink(refused, expected, link, report);
        });
        std::cout << "the refusals that met the loader's window:"
                  << (outcome.windows.empty() ? " none" : outcome.windows) << '\n';
        RoadTest::reportWrongRefusals("", outcome.wrong);
    } else {
        ADD_FAILURE() << RoadTest::describe(reference);
    }
    unlink(link.c_str());
    rmdir(folder);
}

} // namespace
