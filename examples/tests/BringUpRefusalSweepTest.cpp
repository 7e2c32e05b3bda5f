// The SDK brought up and down while memory is short: each allocation of initialize (with every
// platform of the module table, as list_platforms asks) and of uninitialize is refused in turn, one
// per child process, counted on every thread; the loader's work inside dlopen is left out
// (UncountedDlopen.cpp). After each, what the SDK lists (its platforms with their devices, its
// transforms with their factories) is what a bring-up that nothing refused lists, what one that
// loads no module lists, or nothing at all: an initialize that succeeded registered everything; one
// whose module met the shortage while it registered returns the loading's code, naming the module,
// with the module refused whole and the CPU platform up until the uninitialize that balances it; one
// that met it in the SDK's own steps returns the out-of-memory Result and leaves nothing; and an
// uninitialize leaves nothing. A second initialize then lists everything. No exception may leave
// either call: a host whose module cannot be loaded calls initialize with no try around it, and each
// of its allocations refused in turn ends no child by a signal. This program replaces the C library's
// allocation functions, which AddressSanitizer and ThreadSanitizer own: it runs in the release build.
// And a bring-up of the CUDA platform whose logger asks for the platform's page-locked allocator
// while the module registers, each allocation of it refused in turn: a module refused then leaves no
// allocator of it behind.
#include "../road/MemoryShortage.h"
#include "AllocationRefusal.h"
#include "ChildProcess.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "SweepSupport.h"
#include "WrongOutcome.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <exception>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using QuorImageSdk::Result;
using RoadTest::ChildOutcome;

constexpr const char* kModulePath = QIS_PLUGIN_FOLDER "/" QIS_CUDA_MODULE_FILE;

// The call whose allocations a child refuses.
enum Call { Initialize, Uninitialize, kCalls };
const char* const kCallNames[kCalls] = {"initialize", "uninitialize"};

// Keeps the SDK's log lines, as a host's logger does: its allocations are counted too.
class KeptLog final : public QuorImageSdk::ILogger {
public:
    void destroy() override {}
    void log(int32_t, const char* text, const char*, int32_t) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// What the SDK lists: its platforms with their device counts, its transforms and whether each makes
// a factory. Empty when nothing is registered.
std::string listing()
{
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

using Wrong = RoadTest::WrongOutcome;

// Throws Wrong when the SDK lists anything after a shut-down.
void throwUnlessNothingListed()
{
    if (!listing().empty())
        throw Wrong{"after uninitialize the SDK lists:\n" + listing()};
}

// Shuts the SDK down; throws Wrong when it lists anything after.
void shutDownToNothing()
{
    QuorImageSdk::uninitialize();
    throwUnlessNothingListed();
}

// The lines logged, for a report.
std::string loggedLines(const KeptLog& log)
{
    std::string lines = "; the log:";
    for (const std::string& line : log.lines)
        lines += "\n    " + line;
    return lines;
}

// The host's handle on its logger is made before the call, outside what a sweep refuses.
QuorImageSdk::Result bringUp(QuorImageSdk::SharedPtr<QuorImageSdk::ILogger> logger)
{
    return QuorImageSdk::initialize(nullptr, 0, std::move(logger), QIS_PLUGIN_FOLDER);
}

// A bring-up that nothing refuses, which must list `expected`.
void bringUpWhole(KeptLog& log, const std::string& expected, const std::string& when)
{
    const Result result = bringUp(QuorImageSdk::SharedPtr<QuorImageSdk::ILogger>(&log));
    if (!result.isSuccess())
        throw Wrong{"the initialize " + when + " failed: " + result.getMessage()};
    if (listing() != expected)
        throw Wrong{"the initialize " + when + " lists:\n" + listing()};
}

// What the SDK lists after a bring-up, and after one from a folder without modules.
struct Listings {
    std::string whole;
    std::string withoutModules;
};

// The line that separates the two listings in the reference run's report.
constexpr const char* kListingsApart = "--\n";

// The SDK brought up from a folder without modules, which lists its own CPU platform alone.
std::string listingWithoutModules()
{
    const Result result = QuorImageSdk::initialize(nullptr, 0, {}, QIS_PLUGIN_FOLDER "/no-such-folder");
    if (result.isSuccess())
        throw Wrong{"a bring-up without modules succeeded"};
    std::string listed = listing();
    QuorImageSdk::uninitialize();
    return listed;
}

// In the child: `refusing`'s `refused`-th allocation refused (0: none, for the reference run, which
// tells the allocations of both calls and the listings). Tells what was wrong, if anything.
int childRun(Call refusing, long refused, const Listings& expected, int report)
{
    KeptLog log;
    try {
        QuorImageSdk::SharedPtr<QuorImageSdk::ILogger> logger(&log);
        RoadTest::armAllocationRefusal(refusing == Initialize ? refused : 0);
        Result result = Result::success();
        try {
            result = bringUp(std::move(logger));
        } catch (...) {
            RoadTest::disarmAllocationRefusal();
            throw;
        }
        const long initializeAllocations = RoadTest::disarmAllocationRefusal();
        if (refused == 0) {
            if (!result.isSuccess())
                throw Wrong{std::string("the SDK did not come up: ") + result.getMessage()};
            const std::string listed = listing();
            RoadTest::armAllocationRefusal(0);
            QuorImageSdk::uninitialize();
            const long uninitializeAllocations = RoadTest::disarmAllocationRefusal();
            RoadTest::tell(report, std::to_string(initializeAllocations) + " " +
                                       std::to_string(uninitializeAllocations) + "\n" + listed + kListingsApart +
                                       listingWithoutModules());
            return 0;
        }
        if (refusing == Initialize) {
            // The loading's message alone; the host keeps why the module was refused.
            const std::string refusedModule = std::string("Couldn't load '") + kModulePath + "' dynamic plugin: ";
            if (result.isSuccess()) {
                if (listing() != expected.whole)
                    throw Wrong{"initialize succeeded and lists:\n" + listing()};
                QuorImageSdk::uninitialize();
            } else if (Road::isMemoryShortage(result)) {
                if (!listing().empty())
                    throw Wrong{"initialize failed with a shortage and lists:\n" + listing()};
            } else {
                if (result.getCode() != QuorImageSdk::ResultCodeInvalidState ||
                    std::string(result.getMessage()) != "No platforms could be loaded. See log for details." ||
                    QuorImageSdk::getHost().firstLoadingFailure().rfind(refusedModule, 0) != 0)
                    throw Wrong{"initialize failed with another Result than a shortage or the module's refusal: " +
                                std::to_string(result.getCode()) + " " + result.getMessage() + loggedLines(log)};
                if (listing() != expected.withoutModules)
                    throw Wrong{std::string("initialize refused the module (") + result.getMessage() +
                                ") and lists:\n" + listing()};
                QuorImageSdk::uninitialize();
            }
        } else {
            if (!result.isSuccess())
                throw Wrong{std::string("the SDK did not come up: ") + result.getMessage()};
            RoadTest::armAllocationRefusal(refused);
            try {
                QuorImageSdk::uninitialize();
            } catch (...) {
                RoadTest::disarmAllocationRefusal();
                throw;
            }
            RoadTest::disarmAllocationRefusal();
        }
        throwUnlessNothingListed();
        bringUpWhole(log, expected.whole, "after it");
        QuorImageSdk::uninitialize();
        return 0;
    } catch (...) {
        return RoadTest::reportWrongOutcome(report);
    }
}

// Children running at once.
constexpr size_t kChildrenAtOnce = 2;

TEST(BringUpRefusalSweep, EachRefusalLeavesEverythingOrNothingAndTheNextBringUpListsEverything)
{
    if (!RoadTest::refusesAllocations())
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
    // Loaded once here, so that each child's load finds it mapped: its initialisers are not swept.
    ASSERT_NE(dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    const ChildOutcome first =
        RoadTest::runChild([](int report) { return childRun(Initialize, 0, Listings{}, report); });
    ASSERT_EQ(first.status, 0) << RoadTest::describe(first);
    std::istringstream reported(first.report);
    long allocations[kCalls] = {};
    reported >> allocations[Initialize] >> allocations[Uninitialize];
    reported.ignore(1);
    const std::string listings(std::istreambuf_iterator<char>(reported), {});
    const size_t apart = listings.find(kListingsApart);
    ASSERT_NE(apart, std::string::npos) << listings;
    const Listings expected{listings.substr(0, apart), listings.substr(apart + std::string(kListingsApart).size())};
    ASSERT_NE(expected.whole.find("transform "), std::string::npos) << "no transform is listed:\n" << expected.whole;
    ASSERT_NE(expected.withoutModules.find("platform "), std::string::npos) << "the CPU platform is not listed";

    std::map<std::string, std::vector<std::string>> wrong; // by call, what was wrong
    for (int call = 0; call < kCalls; ++call) {
        std::cout << kCallNames[call] << ": each of " << allocations[call] << " allocations refused in turn\n";
        std::deque<std::pair<long, RoadTest::RunningChild>> running;
        const auto finish = [&] {
            const ChildOutcome outcome = RoadTest::finishChild(running.front().second);
            if (outcome.status != 0)
                wrong[kCallNames[call]].push_back("allocation " + std::to_string(running.front().first) + ": " +
                                                  RoadTest::describe(outcome));
            running.pop_front();
        };
        for (long refused = 1; refused <= allocations[call]; ++refused) {
            running.emplace_back(refused, RoadTest::startChild([&](int report) {
                                     return childRun(static_cast<Call>(call), refused, expected, report);
                                 }));
            if (running.size() == kChildrenAtOnce)
                finish();
        }
        while (!running.empty())
            finish();
    }
    RoadTest::reportWrongRefusals("", wrong);
}

// A host as the README shows it whose module cannot be loaded: by a path that does not exist, or
// as the CUDA platform's from a folder without it.
enum FailingForm { MissingPath, FolderWithoutModule, kFailingForms };
const char* const kFailingFormNames[kFailingForms] = {"a module path that does not exist",
                                                      "the CUDA platform from a folder without its module"};

Result failingBringUp(FailingForm form, QuorImageSdk::SharedPtr<QuorImageSdk::ILogger> logger)
{
    if (form == MissingPath) {
        const char* paths[] = {QIS_PLUGIN_FOLDER "/no-such-module.9.0.1.so"};
        return QuorImageSdk::initialize(paths, 1, std::move(logger));
    }
    const QuorImageSdk::Types::UUID platforms[] = {QuorImageSdk::Platform::cudaPlatformId()};
    return QuorImageSdk::initialize(platforms, 1, std::move(logger), QIS_PLUGIN_FOLDER "/no-such-folder");
}

// The message of the loading's failure; its code is the failed attempt's (8, or 1 for an attempt that
// met the shortage).
std::string loadingFailure(FailingForm form)
{
    return form == MissingPath ? "Some requested plugins could not be loaded. See log for details."
                               : "Some requested platforms could not be loaded. See log for details.";
}

// In the child: the `refused`-th allocation of initialize refused (0: none, for the reference run,
// which tells the allocations and what the SDK lists), with no try around the call.
int failingChildRun(FailingForm form, long refused, const std::string& cpuAlone, int report)
{
    KeptLog log;
    QuorImageSdk::SharedPtr<QuorImageSdk::ILogger> logger(&log);
    RoadTest::armAllocationRefusal(refused);
    const Result result = failingBringUp(form, std::move(logger));
    const long allocations = RoadTest::disarmAllocationRefusal();
    try {
        const std::string listed = listing();
        if (refused == 0) {
            if (result.getCode() != QuorImageSdk::ResultCodeInvalidState || result.getMessage() != loadingFailure(form))
                throw Wrong{std::string("a bring-up that nothing refused gave ") + result.getMessage()};
            RoadTest::tell(report, std::to_string(allocations) + "\n" + listed);
        } else if (Road::isMemoryShortage(result)) {
            if (!listed.empty())
                throw Wrong{"initialize failed with a shortage and lists:\n" + listed};
        } else if (result.getMessage() != loadingFailure(form) || listed != cpuAlone) {
            throw Wrong{"initialize gave " + std::to_string(result.getCode()) + " " + result.getMessage() +
                        " and lists:\n" + listed + loggedLines(log)};
        }
        shutDownToNothing();
        return 0;
    } catch (...) {
        return RoadTest::reportWrongOutcome(report);
    }
}

TEST(BringUpRefusalSweep, AnInitializeThatCannotLoadItsModuleLetsNoExceptionOutUnderEachRefusal)
{
    if (!RoadTest::refusesAllocations())
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
    std::map<std::string, std::vector<std::string>> wrong; // by form, what was wrong
    for (int form = 0; form < kFailingForms; ++form) {
        const auto run = [form](long refused, const std::string& cpuAlone) {
            return
                [=](int report) { return failingChildRun(static_cast<FailingForm>(form), refused, cpuAlone, report); };
        };
        const ChildOutcome reference = RoadTest::runChild(run(0, ""));
        ASSERT_EQ(reference.status, 0) << RoadTest::describe(reference);
        const size_t endOfCount = reference.report.find('\n');
        ASSERT_NE(endOfCount, std::string::npos) << reference.report;
        const long allocations = std::stol(reference.report.substr(0, endOfCount));
        const std::string cpuAlone = reference.report.substr(endOfCount + 1);
        ASSERT_NE(cpuAlone.find("platform "), std::string::npos) << "the CPU platform is not listed";
        std::cout << kFailingFormNames[form] << ": each of " << allocations << " allocations refused in turn\n";
        std::deque<std::pair<long, RoadTest::RunningChild>> running;
        const auto finish = [&] {
            const ChildOutcome outcome = RoadTest::finishChild(running.front().second);
            if (outcome.status != 0)
                wrong[kFailingFormNames[form]].push_back("allocation " + std::to_string(running.front().first) + ": " +
                                                         RoadTest::describe(outcome));
            running.pop_front();
        };
        for (long refused = 1; refused <= allocations; ++refused) {
            running.emplace_back(refused, RoadTest::startChild(run(refused, cpuAlone)));
            if (running.size() == kChildrenAtOnce)
                finish();
        }
        while (!running.empty())
            finish();
    }
    RoadTest::reportWrongRefusals("", wrong);
}

// A queue of the CUDA platform, as the resources read one for a page-locked allocator: its platform.
class CudaQueue final : public QuorImageSdk::Platform::ICommandQueueProvider {
public:
    void destroy() override {}
    const QuorImageSdk::Types::UUID& getPlatformId() const override { return QuorImageSdk::Platform::cudaPlatformId(); }
};

// Writes to a block of the allocator and lets it go; whether it could.
bool writesABlock(QuorImageSdk::Platform::IMemoryAllocator& allocator)
{
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
    if (!allocator.allocate(4096, block).isSuccess())
        return false;
    std::memset(block->data(), 0x5a, block->getSize());
    return true;
}

// A logger that, when the host says it registered the CUDA platform's device manager, asks for the
// platform's page-locked allocator on the loading thread, as a host's logger may, and writes to a
// block of it; the allocator it was given, if any (the request may meet the shortage too).
class AskingLog final : public QuorImageSdk::ILogger {
public:
    AskingLog()
    {
        std::ostringstream line;
        line << "Registered device manager for platform '" << QuorImageSdk::Platform::cudaPlatformId() << "'.";
        m_registered = line.str();
    }
    void destroy() override {}
    void log(int32_t, const char* text, const char*, int32_t) override
    {
        if (!std::strstr(text, m_registered.c_str()))
            return;
        try {
            CudaQueue queue;
            QuorImageSdk::Platform::IMemoryAllocator* allocator =
                QuorImageSdk::getGlobalResources()->getPinnedHostMemoryAllocator(queue);
            if (writesABlock(*allocator))
                given = allocator;
        } catch (...) {
        }
    }
    QuorImageSdk::Platform::IMemoryAllocator* given = nullptr;

private:
    std::string m_registered;
};

// The CUDA platform's page-locked allocator as the current resources answer; what is wrong with the
// answer, or nothing.
std::string allocatorAnswer(QuorImageSdk::Platform::IMemoryAllocator* expected)
{
    CudaQueue queue;
    try {
        QuorImageSdk::Platform::IMemoryAllocator* allocator =
            QuorImageSdk::getGlobalResources()->getPinnedHostMemoryAllocator(queue);
        if (expected && allocator != expected)
            return "the resources answer with another allocator than the logger was given";
        return writesABlock(*allocator) ? "" : "the allocator makes no block";
    } catch (const Result& refusal) {
        return std::string("the request was refused: ") + refusal.getMessage();
    }
}

// In the child: the `refused`-th allocation of a bring-up of the CUDA platform refused (0: none, for
// the reference run, which tells the allocations), its logger asking for the platform's allocator.
// A bring-up that succeeds answers with the allocator the logger was given; one that refused the
// module answers with none, and once the module is loaded again, with a new one that works.
int askingChildRun(long refused, int report)
{
    AskingLog log;
    try {
        QuorImageSdk::SharedPtr<QuorImageSdk::ILogger> logger(&log);
        const QuorImageSdk::Types::UUID cuda = QuorImageSdk::Platform::cudaPlatformId();
        RoadTest::armAllocationRefusal(refused);
        const Result result = QuorImageSdk::initialize(&cuda, 1, std::move(logger), QIS_PLUGIN_FOLDER);
        const long allocations = RoadTest::disarmAllocationRefusal();
        if (refused == 0) {
            if (!result.isSuccess() || !log.given)
                throw Wrong{std::string("a bring-up that nothing refused gave ") + result.getMessage() +
                            (log.given ? "" : ", its logger given no allocator")};
            RoadTest::tell(report, std::to_string(allocations));
        }
        if (result.isSuccess()) {
            if (const std::string wrong = allocatorAnswer(log.given); !wrong.empty())
                throw Wrong{"after a bring-up that succeeded, " + wrong};
        } else if (Road::isMemoryShortage(result)) {
            if (!listing().empty())
                throw Wrong{"initialize failed with a shortage and lists:\n" + listing()};
        } else {
            CudaQueue queue;
            const int code = [&] {
                try {
                    QuorImageSdk::getGlobalResources()->getPinnedHostMemoryAllocator(queue);
                    return 0;
                } catch (const Result& refusal) {
                    return static_cast<int>(refusal.getCode());
                }
            }();
            if (code != QuorImageSdk::ResultCodeInvalidState)
                throw Wrong{std::string("the module was refused (") + result.getMessage() +
                            ") and a request for its platform's allocator " +
                            (code == 0 ? "was answered" : "failed with code " + std::to_string(code))};
            const Result again = QuorImageSdk::getHost().loadPlugins(&cuda, 1, QIS_PLUGIN_FOLDER);
            if (!again.isSuccess())
                throw Wrong{std::string("the module loaded again gave ") + again.getMessage()};
            if (const std::string wrong = allocatorAnswer(nullptr); !wrong.empty())
                throw Wrong{"with the module loaded again, " + wrong};
        }
        shutDownToNothing();
        return 0;
    } catch (...) {
        return RoadTest::reportWrongOutcome(report);
    }
}

TEST(BringUpRefusalSweep, AModuleRefusedWhileALoggerAskedForItsPinnedAllocatorLeavesNoneBehind)
{
    if (!RoadTest::refusesAllocations())
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
    // Loaded once here, so that each child's load finds it mapped: its initialisers are not swept.
    ASSERT_NE(dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    const ChildOutcome reference = RoadTest::runChild([](int report) { return askingChildRun(0, report); });
    ASSERT_EQ(reference.status, 0) << RoadTest::describe(reference);
    const long allocations = std::stol(reference.report);
    std::cout << "each of " << allocations << " allocations refused in turn\n";
    std::map<std::string, std::vector<std::string>> wrong;
    std::deque<std::pair<long, RoadTest::RunningChild>> running;
    const auto finish = [&] {
        const ChildOutcome outcome = RoadTest::finishChild(running.front().second);
        if (outcome.status != 0)
            wrong["initialize with an asking logger"].push_back("allocation " + std::to_string(running.front().first) +
                                                                ": " + RoadTest::describe(outcome));
        running.pop_front();
    };
    for (long refused = 1; refused <= allocations; ++refused) {
        running.emplace_back(refused,
                             RoadTest::startChild([&](int report) { return askingChildRun(refused, report); }));
        if (running.size() == kChildrenAtOnce)
            finish();
    }
    while (!running.empty())
        finish();
    RoadTest::reportWrongRefusals("", wrong);
}

} // namespace
