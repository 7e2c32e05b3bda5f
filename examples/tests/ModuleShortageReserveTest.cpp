// A host that asks the CUDA module for a device with every allocation of the process refused, and
// lets each Result go at once or keeps a few: every call returns the out-of-memory Result, however
// many it makes, since the records that the module hands over come back to the reserve they were
// taken from, on one host thread or on several at once. Each case runs in a child process, whose end would be the failure. This program
// replaces the C library's allocation functions, which AddressSanitizer and ThreadSanitizer own: it
// runs in the release build.
#include "AllocationRefusal.h"
#include "ChildProcess.h"
#include "QuorImageSdk/Platform/IComputeDeviceManager.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using QuorImageSdk::Result;

// A failed call's Result, made in place (a copy would take a second record for a moment).
struct KeptFailure {
    explicit KeptFailure(QuorImageSdk::Platform::IComputeDeviceManager& manager)
        : result(manager.createDevice(QuorImageSdk::Platform::cudaPlatformId(), 0, device))
    {
    }
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
    Result result;
};

// In a child: sends standard error (the reserve's line, should the process end) into the report and
// brings the SDK up with the CUDA module; false, told in the report, when it does not come up.
bool bringUpReporting(int report)
{
    dup2(report, STDERR_FILENO);
    if (!QuorImageSdk::initialize(nullptr, 0, {}, QIS_PLUGIN_FOLDER).isSuccess()) {
        RoadTest::tell(report, "the SDK did not come up\n");
        return false;
    }
    return true;
}

// In a child: brings the SDK up with the CUDA module, then makes `dropped` failing calls that let
// their Result go, with `kept` Results held throughout, every allocation refused. Reports the calls
// that did not return the out-of-memory Result.
RoadTest::ChildOutcome callWithMemoryRefused(size_t kept, int dropped)
{
    return RoadTest::runChild([&](int report) {
        if (!bringUpReporting(report)) {
            return 1;
        }
        QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
        std::vector<KeptFailure> held;
        held.reserve(kept);
        int wrong = 0;
        RoadTest::armEveryAllocationRefusal();
        for (size_t i = 0; i < kept; ++i) {
            held.emplace_back(manager);
            wrong += QuorImageSdk::isOutOfMemory(held.back().result) ? 0 : 1;
        }
        for (int i = 0; i < dropped; ++i) {
            QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
            wrong +=
                QuorImageSdk::isOutOfMemory(manager.createDevice(QuorImageSdk::Platform::cudaPlatformId(), 0, device))
                    ? 0
                    : 1;
        }
        RoadTest::disarmAllocationRefusal();
        RoadTest::tell(report, std::to_string(wrong) + " call(s) without the out-of-memory Result\n");
        return wrong == 0 ? 0 : 1;
    });
}

// In a child: brings the SDK up with the CUDA module, then lets `threads` host threads make `calls`
// failing calls each at once, every allocation refused, each thread holding its last four Results
// (all threads together fewer than the reserve holds). Reports the calls that did not return the
// out-of-memory Result.
RoadTest::ChildOutcome callOnThreadsWithMemoryRefused(size_t threads, int calls)
{
    return RoadTest::runChild([&](int report) {
        if (!bringUpReporting(report)) {
            return 1;
        }
        QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
        std::atomic<bool> start{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> callers;
        callers.reserve(threads);
        for (size_t t = 0; t < threads; ++t) {
            callers.emplace_back([&] {
                std::array<Result, 4> held;
                while (!start.load()) {
                    std::this_thread::yield();
                }
                for (int i = 0; i < calls; ++i) {
                    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
                    Result& slot = held[static_cast<size_t>(i) % held.size()];
                    slot = manager.createDevice(QuorImageSdk::Platform::cudaPlatformId(), 0, device);
                    wrong.fetch_add(QuorImageSdk::isOutOfMemory(slot) ? 0 : 1);
                }
            });
        }
        RoadTest::armEveryAllocationRefusal();
        start.store(true);
        for (std::thread& caller : callers) {
            caller.join();
        }
        RoadTest::disarmAllocationRefusal();
        RoadTest::tell(report, std::to_string(wrong.load()) + " call(s) without the out-of-memory Result\n");
        return wrong.load() == 0 ? 0 : 1;
    });
}

// In a child: brings the SDK up with the CUDA module and gives the module its own reserve back
// through its export, as a host that does not share its reserve leaves it; then, every allocation
// refused, makes failing calls that let their Result go, one dot in the report after each, until the
// process ends (or a thousand calls are made).
RoadTest::ChildOutcome callWithTheModulesOwnReserve()
{
    return RoadTest::runChild([](int report) {
        if (!bringUpReporting(report)) {
            return 1;
        }
        void* module = dlopen(QIS_PLUGIN_FOLDER "/" QIS_CUDA_MODULE_FILE, RTLD_LAZY | RTLD_NOLOAD);
        const auto share = module ? reinterpret_cast<QuorImageSdk::Plugin::PluginShareShortageReserveFunction>(
                                        dlsym(module, QuorImageSdk::Plugin::kPluginShareShortageReserveSymbol))
                                  : nullptr;
        if (!share || share(QuorImageSdk::Plugin::kPluginInterfaceVersion, nullptr, nullptr) != 1) {
            RoadTest::tell(report, "the module's reserve could not be given back\n");
            return 1;
        }
        QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
        RoadTest::armEveryAllocationRefusal();
        for (int i = 0; i < 1000; ++i) {
            QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
            const bool shortage =
                QuorImageSdk::isOutOfMemory(manager.createDevice(QuorImageSdk::Platform::cudaPlatformId(), 0, device));
            if (write(report, shortage ? "." : "x", 1) != 1) {
                return 1;
            }
        }
        return 0;
    });
}

TEST(ModuleShortageReserve, EveryCallReturnsWhateverTheHostLetsGo)
{
    if (!RoadTest::refusesAllocations()) {
        GTEST_SKIP() << "the allocation functions are the sanitizer's in this build";
    }
    // Each Result dropped at once; then with a hundred kept throughout, fewer than the reserve holds.
    for (const size_t kept : {size_t{0}, size_t{100}}) {
        const RoadTest::ChildOutcome outcome = callWithMemoryRefused(kept, 1000);
        EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
            << kept << " kept: " << RoadTest::describe(outcome);
    }
}

// A module that takes its shortage records from a reserve of its own (a host that does not share
// its reserve, or a module without the export): each shortage it hands over leaves that reserve as
// the host lets it go, so with memory refused throughout the process ends with the reserve's line at
// the 129th, as README states, each before it the out-of-memory Result.
TEST(ModuleShortageReserve, AModuleOfItsOwnReserveEndsTheProcessAtThe129thShortageHandedOver)
{
    if (!RoadTest::refusesAllocations()) {
        GTEST_SKIP() << "the allocation functions are the sanitizer's in this build";
    }
    const RoadTest::ChildOutcome outcome = callWithTheModulesOwnReserve();
    ASSERT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGABRT) << RoadTest::describe(outcome);
    const size_t calls = outcome.report.find_first_not_of('.');
    EXPECT_EQ(calls, 128u) << RoadTest::describe(outcome);
    EXPECT_EQ(outcome.report.substr(calls),
              "QuorImageSdk: out of memory, and the reserve of shortage results is spent\n");
}

TEST(ModuleShortageReserve, EveryCallOfSeveralHostThreadsAtOnceReturns)
{
    if (!RoadTest::refusesAllocations()) {
        GTEST_SKIP() << "the allocation functions are the sanitizer's in this build";
    }
    const RoadTest::ChildOutcome outcome = callOnThreadsWithMemoryRefused(8, 1000);
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0) << RoadTest::describe(outcome);
}

} // namespace
