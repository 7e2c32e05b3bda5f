// A host develops the first three frames of a moving, noisy clip of each generation (64 x 32) while
// memory is short: one allocation is refused at a time, counted on every thread (the stream's and the
// runtime's workers too), each in a child process of its own, in one of the host's calls: the
// CUDA platform's interface calls, the creation of the chain of stages, or the development of frame
// 0, 1 or 2. Each outcome is judged by its pixels against a run that nothing refused: a call fails
// with an error and its retry (memory being back) then succeeds, or the call succeeds; either way
// every frame is the picture of the run that never failed. Nothing may end the process, no
// exception may cross a platform interface, and a chain whose creation succeeded develops every
// frame. The program replaces the C library's allocation functions, which AddressSanitizer and
// ThreadSanitizer own: it runs in the release build. The allocations of each call are sampled with
// a stride (QIS_REFUSAL_STRIDE=1 in the environment refuses each one in turn).
#include "../road/CudaSession.h"
#include "../road/RoadParameters.h"
#include "AllocationRefusal.h"
#include "ChildProcess.h"
#include "MovingRoad.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "RawPictures.h"
#include "SweepSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using RoadTest::ChildOutcome;

constexpr int kFrames = 3;

// The host's calls whose allocations are refused, in the order a child makes them.
enum Call { PlatformCalls, Creation, Frame0, Frame1, Frame2, kCalls };
const char* const kCallNames[kCalls] = {"the CUDA platform's interface calls", "the chain's creation", "frame 0",
                                        "frame 1", "frame 2"};

// Every how many allocations of a call one is refused in CI, besides each allocation made off the
// calling thread: each of the platform's calls', one in a few of the frames', and one in 71 of the
// creation's, fewer than half of those in which an image core loads its calibration (some 150 to
// 250), where a refusal once left a chain that reported success and developed wrong pictures.
constexpr long kStride[kCalls] = {1, 71, 11, 7, 7};

// A child's exit status when its outcome is wrong; its report says how.
constexpr int kWrong = 1;

uint64_t fingerprint(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (const uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

Road::PictureStageOptions pictureOptions()
{
    Road::PictureStageOptions picture;
    picture.curve = Road::viewingCurve;
    return picture;
}

// A clip of the generation with a picture of 64 x 32, the smallest that holds the moving band, in
// `folder`, written by make_synthetic_clip.
void makeClip(const std::filesystem::path& folder, const std::string& generation)
{
    const ChildOutcome made = RoadTest::runChild([&](int) {
        execl(QIS_MAKE_SYNTHETIC_CLIP, QIS_MAKE_SYNTHETIC_CLIP, folder.c_str(), generation.c_str(), "64", "32",
              static_cast<char*>(nullptr));
        return RoadTest::kChildThrew;
    });
    ASSERT_EQ(made.status, 0) << RoadTest::describe(made);
}

// What a child saw: the allocations each call made with none refused, those of them made off the
// calling thread, and the frames' pictures.
struct Outcome {
    std::array<long, kCalls> allocations{};
    std::array<long, kCalls> offThread{};
    std::array<uint64_t, kFrames> pictures{};
};

std::string text(const Outcome& run)
{
    std::ostringstream out;
    for (int call = 0; call < kCalls; ++call)
        out << run.allocations[call] << ' ' << run.offThread[call] << ' ';
    for (const uint64_t picture : run.pictures)
        out << picture << ' ';
    return out.str();
}

Outcome runOf(const std::string& text)
{
    Outcome run;
    std::istringstream in(text);
    for (int call = 0; call < kCalls; ++call)
        in >> run.allocations[call] >> run.offThread[call];
    for (uint64_t& picture : run.pictures)
        in >> picture;
    return run;
}

// The allocation of a call that a child refuses: the n-th of all, or of those made off the calling
// thread (0 refuses none).
struct Refusal {
    RoadTest::CountedAllocations counted = RoadTest::CountedAllocations::All;
    long n = 0;
    std::string name() const
    {
        return "allocation " + std::to_string(n) +
               (counted == RoadTest::CountedAllocations::OffThread ? " off the calling thread" : "");
    }
};

// A refusal's outcome that no host may see.
struct Wrong {
    std::string what;
};

// One child's run: the SDK brought up with the module, then every call in turn, `refusing` the
// `refused`-th allocation of one of them (none for the reference run).
class ChildRun {
public:
    ChildRun(const Road::Clip& clip, Call refusing, Refusal refused, const std::optional<Outcome>& expected)
        : m_clip(clip)
        , m_refusing(refusing)
        , m_refused(refused)
        , m_expected(expected)
    {
    }

    Outcome run()
    {
        const QuorImageSdk::Types::UUID cuda = QuorImageSdk::Platform::cudaPlatformId();
        const Result loaded = QuorImageSdk::initialize(&cuda, 1, {}, QIS_PLUGIN_FOLDER);
        if (!loaded.isSuccess())
            throw Wrong{std::string("the SDK did not come up: ") + loaded.getMessage()};
        platformCalls();
        std::unique_ptr<RoadTest::MovingRoad> road;
        const auto create = [&] {
            road = std::make_unique<RoadTest::MovingRoad>(m_clip, kFrames, true, pictureOptions());
        };
        if (!armed(Creation, create)) {
            road.reset();
            retried(Creation, create);
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            const Call call = static_cast<Call>(Frame0 + frame);
            const auto develop = [&] {
                const Road::SamplePtr last = road->road.develop(frame).back();
                const auto& output = *road->road.output();
                const size_t pitch = last->getMetadata()->getRequiredPropertyAs<uint32_t>("pitch");
                const size_t rowBytes = 6 * size_t{output.getRequiredPropertyAs<uint32_t>("storedWidth")};
                const size_t height = output.getRequiredPropertyAs<uint32_t>("storedHeight");
                m_run.pictures[frame] =
                    fingerprint(RoadTest::pictureRows(road->session.download(*last), pitch, rowBytes, height));
            };
            if (!armed(call, develop))
                retried(call, develop);
            if (m_expected && m_run.pictures[frame] != m_expected->pictures[frame])
                throw Wrong{"frame " + std::to_string(frame) + " differs from the run that nothing refused" +
                            m_failure};
        }
        road.reset();
        QuorImageSdk::uninitialize();
        return m_run;
    }

private:
    // Runs `call`, counting its allocations and refusing the one asked of it; false when it failed
    // with an error. An error of a call in which nothing was refused is wrong: after a call that
    // succeeded under the refusal, the host was told that call had done all its work.
    bool armed(Call call, const std::function<void()>& body)
    {
        RoadTest::armAllocationRefusal(call == m_refusing ? m_refused.n : 0, m_refused.counted);
        std::string error;
        try {
            body();
        } catch (const Result& failed) {
            error = failed.getMessage();
        } catch (const std::exception& failed) {
            error = failed.what();
        } catch (...) {
            RoadTest::disarmAllocationRefusal();
            throw;
        }
        m_run.allocations[call] = RoadTest::disarmAllocationRefusal();
        m_run.offThread[call] = RoadTest::offThreadAllocations();
        if (error.empty())
            return true;
        if (call != m_refusing)
            throw Wrong{std::string(kCallNames[call]) + " failed, with nothing refused in it: " + error + m_failure};
        m_failure = " (" + std::string(kCallNames[call]) + " failed first: " + error + ")";
        return false;
    }

    // The call again once memory is back: it must succeed.
    void retried(Call call, const std::function<void()>& body)
    {
        try {
            body();
        } catch (const Result& failed) {
            throw Wrong{std::string("the retry of ") + kCallNames[call] + " failed: " + failed.getMessage() +
                        m_failure};
        }
    }

    // The CUDA platform's interface calls a host makes first, each retried once when it fails:
    // none may let an exception out.
    void platformCalls()
    {
        QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
        SharedPtr<QuorImageSdk::Platform::IComputeDevice> device;
        SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> queue;
        SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> allocator;
        SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> pinned;
        SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
        SharedPtr<QuorImageSdk::Platform::IMemoryBlock> pitched;
        SharedPtr<QuorImageSdk::Platform::IMemoryBlock> host;
        uint64_t pitch = 0;
        const std::pair<const char*, std::function<Result()>> calls[] = {
            {"createDevice", [&] { return manager.createDevice(QuorImageSdk::Platform::cudaPlatformId(), 0, device); }},
            {"createCommandQueueProvider", [&] { return device->createCommandQueueProvider(queue); }},
            {"createMemoryAllocator", [&] { return device->createMemoryAllocator(0, allocator); }},
            {"createPinnedHostMemoryAllocator", [&] { return device->createPinnedHostMemoryAllocator(0, pinned); }},
            {"allocate", [&] { return allocator->allocate(4096, block); }},
            {"allocatePitched", [&] { return allocator->allocatePitched(1000, 16, pitch, pitched); }},
            {"the pinned allocate", [&] { return pinned->allocate(4096, host); }},
        };
        std::string escaped;
        const bool succeeded = armed(PlatformCalls, [&] {
            for (const auto& [name, call] : calls) {
                Result result = Result::success();
                try {
                    result = call();
                    if (!result.isSuccess())
                        result = call();
                } catch (const std::exception& thrown) {
                    escaped = std::string(thrown.what()) + " crossed " + name;
                    throw;
                }
                if (!result.isSuccess())
                    throw Wrong{std::string("the retry of ") + name + " failed: " + result.getMessage()};
            }
        });
        if (!escaped.empty())
            throw Wrong{escaped};
        if (!succeeded)
            throw Wrong{"the platform's calls failed" + m_failure};
        if (block->getSize() < 4096 || host->getSize() < 4096 || pitch < 1000 || pitched->getSize() < 16 * pitch)
            throw Wrong{"a block is smaller than asked"};
    }

    const Road::Clip& m_clip;
    Call m_refusing;
    Refusal m_refused;
    std::optional<Outcome> m_expected;
    Outcome m_run;
    // How the refused call failed, for the messages that follow.
    std::string m_failure;
};

// In the child: tells the run, or what was wrong with it.
int childRun(const Road::Clip& clip, Call refusing, Refusal refused, const std::optional<Outcome>& expected, int report)
{
    try {
        RoadTest::tell(report, text(ChildRun(clip, refusing, refused, expected).run()));
        return 0;
    } catch (const Wrong& wrong) {
        RoadTest::tell(report, wrong.what);
    } catch (const Result& failed) {
        RoadTest::tell(report, std::string("a Result escaped the run: ") + failed.getMessage());
    } catch (const std::exception& failed) {
        RoadTest::tell(report, std::string("an exception escaped the run: ") + failed.what());
    }
    return kWrong;
}

// The refusals the sweep makes of a call's allocations: one every stride, and each of those made off
// the calling thread.
std::vector<Refusal> refusals(Call call, long allocations, long offThread)
{
    long stride = kStride[call];
    if (const char* every = std::getenv("QIS_REFUSAL_STRIDE"))
        stride = std::max(1L, std::atol(every));
    std::vector<Refusal> chosen;
    for (long refused = 1; refused <= allocations; refused += stride)
        chosen.push_back({RoadTest::CountedAllocations::All, refused});
    for (long refused = 1; refused <= offThread; ++refused)
        chosen.push_back({RoadTest::CountedAllocations::OffThread, refused});
    return chosen;
}

// Children running at once.
constexpr size_t kChildrenAtOnce = 2;

// The CPUs the children run on at most: the stand-in starts a worker per usable CPU, so the
// allocations of a frame would otherwise vary with the machine.
constexpr int kCpus = 2;

class RoadRefusalSweep : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (!RoadTest::refusesAllocations())
            GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
        ASSERT_EQ(sched_getaffinity(0, sizeof m_usable, &m_usable), 0);
        const cpu_set_t first = RoadTest::firstCpus(m_usable, kCpus);
        ASSERT_EQ(sched_setaffinity(0, sizeof first, &first), 0);
        m_pinned = true;
    }

    void TearDown() override
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_usable, &m_usable);
    }

private:
    cpu_set_t m_usable{};
    bool m_pinned = false;
};

TEST_P(RoadRefusalSweep, EachRefusalFailsACallThatARetryCompletesOrChangesNoPicture)
{
    const std::string generation = GetParam();
    const TestSupport::TemporaryFolder folder("examples-road-refusal-");
    ASSERT_NO_FATAL_FAILURE(makeClip(folder.path() / generation, generation));
    const Road::Clip clip = Road::readClip(folder.path() / generation);
    const ChildOutcome first =
        RoadTest::runChild([&](int report) { return childRun(clip, kCalls, Refusal{}, std::nullopt, report); });
    if (first.report.find("The CUDA platform is not supported") != std::string::npos)
        GTEST_SKIP() << first.report;
    ASSERT_EQ(first.status, 0) << RoadTest::describe(first);
    const Outcome reference = runOf(first.report);
    ASSERT_NE(reference.pictures[1], reference.pictures[2]) << "the frames do not differ";

    std::map<std::string, std::vector<std::string>> wrong; // by call, what was wrong
    for (int call = 0; call < kCalls; ++call) {
        const std::vector<Refusal> chosen =
            refusals(static_cast<Call>(call), reference.allocations[call], reference.offThread[call]);
        std::cout << generation << ", " << kCallNames[call] << ": " << chosen.size() << " of "
                  << reference.allocations[call] << " allocations refused in turn, and each of the "
                  << reference.offThread[call] << " made off the calling thread\n";
        std::deque<std::pair<Refusal, RoadTest::RunningChild>> running;
        const auto finish = [&] {
            const ChildOutcome outcome = RoadTest::finishChild(running.front().second);
            if (outcome.status != 0)
                wrong[kCallNames[call]].push_back(running.front().first.name() + ": " + RoadTest::describe(outcome));
            running.pop_front();
        };
        for (const Refusal& refused : chosen) {
            running.emplace_back(refused, RoadTest::startChild([&](int report) {
                                     return childRun(clip, static_cast<Call>(call), refused, reference, report);
                                 }));
            if (running.size() == kChildrenAtOnce)
                finish();
        }
        while (!running.empty())
            finish();
    }
    RoadTest::reportWrongRefusals(std::string(generation) + ", ", wrong);
}

INSTANTIATE_TEST_SUITE_P(Generations, RoadRefusalSweep, ::testing::Values("gen2", "gen3"));

} // namespace
