// Every runtime call of a push failed in turn: the stand-in counts the calls of a push by name,
// then each case fails one of them (its nth occurrence, once) in a push on a paused queue and
// checks the ways out of that push. The push returns an error or the right picture; a push on
// another queue gives the right picture, ordered after whatever the failed push enqueued; the next
// push on the first queue works; no push leaves an error on its thread. A few cases fail the
// fall-back of a failed call as well: the host wait after a queue's failed wait for the last
// upload (the push then fails, and later pushes are as above), the host wait after the frame's
// future could not be recorded (the push then fails), and the queue's synchronisation after the
// futures that would order its uploads could not be made either (every later push is then
// refused).
#pragma once

#include "QuorImageSdkTransforms/Common/MemoryAllocatorWrapper.h"
#include "RefusedAllocations.h"
#include "TwoQueueUpload.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

#if defined(CUDACPU_STANDIN)

// How to build a transform's instance and its frames. makeInput(settings, position) makes a fresh
// sample (in-place renderers rewrite theirs) at a display position; settings 0 are the clip's,
// settings 1 a change (a slider moved) whose frames make the renderer upload tables again. A
// transform without such a change leaves retunes false: its sweep fails the calls of a later
// push with the same settings. Frames at one position and settings render the same picture
// whatever was pushed before them (a temporal renderer is given flat frames). A stream instance's
// precharge frames are pushed by prime, when set, on the first queue before anything else.
struct PushSweepCase {
    std::function<SharedPtr<QuorImageSdk::Transform::ITransformInstance>()> makeInstance;
    std::function<void(QuorImageSdk::Transform::ITransformInstance&, ICommandQueueProvider*, IMemoryAllocator&)> prime;
    std::function<SharedPtr<IAsyncSample>(int settings, int position)> makeInput;
    bool retunes = false;
    uint64_t rowBytes = 0;
    uint32_t rows = 0;
};

// The sweep of a transform whose later push keeps the clip's settings: the instance and frames of
// its two-queue case, the frame at each position made as the case's frame of that number, nothing
// pushed beforehand and no retune.
inline PushSweepCase pushSweepCaseOf(const TwoQueueCase& frames)
{
    PushSweepCase c;
    c.makeInstance = frames.makeInstance;
    c.makeInput = [makeInput = frames.makeInput](int, int position) { return makeInput(position); };
    c.rowBytes = frames.rowBytes;
    c.rows = frames.rows;
    return c;
}

namespace PushSweepDetail {

using Picture = std::vector<uint8_t>;
// expected[settings][position]
using Expectations = std::vector<std::vector<Picture>>;
constexpr int kPositions = 4;

struct Pushed {
    Result result;
    SharedPtr<IAsyncSample> output;
    cudaError_t leftOnThread = cudaSuccess;
};

// A runtime call that a case fails: its nth occurrence from the start of the failing push.
struct InjectedFailure {
    std::string function;
    std::uint64_t occurrence;
};

inline std::string describe(const std::vector<InjectedFailure>& failures)
{
    std::string text;
    for (const InjectedFailure& failure : failures) {
        text += (text.empty() ? "" : ", then ") + failure.function + " call " + std::to_string(failure.occurrence);
    }
    return text;
}

// Pushes on a thread of its own. A push may wait on the host for the paused queue (a free of
// device memory waits for the device, and a push that cannot make a future waits for its queue):
// the queue is then resumed, and what the push enqueued before it waited is done when it returns.
inline Pushed pushBesidePausedQueue(QuorImageSdk::Transform::ITransformInstance& instance,
                                    const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                    IMemoryAllocator& allocator, const SharedPtr<ICommandQueueProvider>& paused,
                                    bool& resumed)
{
    std::future<Pushed> pushing = std::async(std::launch::async, [&] {
        Pushed pushed;
        pushed.result = instance.push(input, queue, allocator, allocator, pushed.output);
        pushed.leftOnThread = cudaGetLastError();
        return pushed;
    });
    while (pushing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (!resumed && cudacpu::testing::hostWaitHeldBack()) {
            cudacpu::testing::resumeStream(asCudaStream(paused));
            resumed = true;
        }
        std::this_thread::yield();
    }
    return pushing.get();
}

inline SharedPtr<QuorImageSdk::Transform::ITransformInstance> made(const PushSweepCase& c, ICommandQueueProvider* queue,
                                                                   IMemoryAllocator& allocator)
{
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance = c.makeInstance();
    if (c.prime) {
        c.prime(*instance, queue, allocator);
    }
    return instance;
}

// The frames of each settings pushed in order on one queue through a fresh instance (settings 1
// after a frame of settings 0, so that its tables are uploaded again).
inline Expectations expectedPictures(const PushSweepCase& c, IMemoryAllocator& allocator)
{
    Expectations expected(c.retunes ? 2 : 1);
    for (int settings = 0; settings < static_cast<int>(expected.size()); ++settings) {
        const SharedPtr<ICommandQueueProvider> queue = makeQueue();
        const SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance = made(c, queue.get(), allocator);
        for (int position = 0; position < kPositions; ++position) {
            SharedPtr<IAsyncSample> output;
            const int used = position == 0 ? 0 : settings;
            const Result pushed =
                instance->push(c.makeInput(used, position), queue.get(), allocator, allocator, output);
            EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
            expected[settings].push_back(renderedRows(output, c.rowBytes, c.rows));
        }
    }
    return expected;
}

// A later push comes after a first frame of the clip's settings was pushed on the same queue and
// done (its output is kept, and with it the tables it read); when retuned, its frame re-uploads
// tables.
struct Start {
    bool later = false;
    bool retuned = false;
    int settings() const { return retuned ? 1 : 0; }
    int settingsOf(int position) const { return position == 0 ? 0 : settings(); }
};

// The runtime calls of the push that the case fails, by name.
inline std::map<std::string, std::uint64_t> callsOfThePush(const PushSweepCase& c, Start start,
                                                           IMemoryAllocator& allocator)
{
    const SharedPtr<ICommandQueueProvider> queue = makeQueue();
    const SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance = made(c, queue.get(), allocator);
    SharedPtr<IAsyncSample> earlier;
    if (start.later) {
        EXPECT_TRUE(instance->push(c.makeInput(0, 0), queue.get(), allocator, allocator, earlier).isSuccess());
        renderedRows(earlier, c.rowBytes, c.rows);
    }
    const int position = start.later ? 1 : 0;
    const SharedPtr<IAsyncSample> input = c.makeInput(start.settingsOf(position), position);
    SharedPtr<IAsyncSample> output;
    cudacpu::testing::startCountingCalls();
    const Result pushed = instance->push(input, queue.get(), allocator, allocator, output);
    std::map<std::string, std::uint64_t> calls = cudacpu::testing::callCounts();
    EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    renderedRows(output, c.rowBytes, c.rows);
    cudacpu::testing::reset();
    return calls;
}

// The rows of an output, read on the queue that made it, after its work: a copy on the legacy
// default stream would wait for the paused queue too, and so would a wait on the output's future,
// which releases what it keeps alive (freeing memory waits for the device).
inline Picture picture(const SharedPtr<IAsyncSample>& output, const PushSweepCase& c, cudaStream_t stream)
{
    Picture bytes(c.rowBytes * c.rows);
    const auto pitch = output->getMetadata()->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
    EXPECT_EQ(cudaMemcpy2DAsync(bytes.data(), c.rowBytes, output->getBuffer()->data(), pitch, c.rowBytes, c.rows,
                                cudaMemcpyDeviceToHost, stream),
              cudaSuccess);
    EXPECT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    return bytes;
}

inline void expectPicture(const Pushed& pushed, const PushSweepCase& c, cudaStream_t stream, const Picture& expected,
                          const char* which)
{
    EXPECT_EQ(pushed.leftOnThread, cudaSuccess) << which << " left an error on its thread";
    if (!pushed.result.isSuccess()) {
        ADD_FAILURE() << which << " failed: " << pushed.result.getMessage();
        return;
    }
    EXPECT_TRUE(picture(pushed.output, c, stream) == expected) << which << " renders a wrong picture";
}

// What a case holds until its paused queue has been resumed: releasing an output's future or a
// renderer's tables waits for the work that uses them.
struct CaseState {
    // Every block a push allocates is kept to the end of the case: freeing device memory would
    // wait for the paused queue.
    explicit CaseState(IMemoryAllocator& deviceMemory)
        : kept(deviceMemory)
    {
    }
    QuorImageSdkTransforms::Common::MemoryAllocatorWrapper kept;
    SharedPtr<ICommandQueueProvider> first = makeQueue();
    SharedPtr<ICommandQueueProvider> other = makeQueue();
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance;
    SharedPtr<IAsyncSample> earlier;
    Pushed failing;
    Pushed another;
    Pushed next;
    bool resumed = false;
};

// Makes the case's instance and, for a later push, its earlier frame (done); position becomes
// that of the frame that meets the failures. False when the earlier frame failed.
inline bool startCase(CaseState& s, const PushSweepCase& c, Start start, int& position)
{
    s.instance = made(c, s.first.get(), s.kept);
    position = 0;
    if (!start.later) {
        return true;
    }
    const Result pushed = s.instance->push(c.makeInput(0, 0), s.first.get(), s.kept, s.kept, s.earlier);
    if (!pushed.isSuccess()) {
        ADD_FAILURE() << "the earlier push failed: " << pushed.getMessage();
        return false;
    }
    picture(s.earlier, c, asCudaStream(s.first));
    position = 1;
    return true;
}

// Resumes the first queue when a case's steps end, however they end: before the inputs the steps
// made are freed (freeing device memory waits for the device).
struct ResumedOnExit {
    CaseState& s;
    ~ResumedOnExit()
    {
        cudacpu::testing::resumeStream(asCudaStream(s.first));
        s.resumed = true;
    }
};

// Pauses the first queue and pushes input on it with the failures set; false when the push did
// not meet them all. Inputs are made before: a copy into a frame on the legacy default stream
// would wait for the paused queue.
inline bool pushMeetingFailures(CaseState& s, const SharedPtr<IAsyncSample>& input,
                                const std::vector<InjectedFailure>& failures)
{
    cudacpu::testing::pauseStream(asCudaStream(s.first));
    cudacpu::testing::startCountingCalls();
    for (const InjectedFailure& failure : failures) {
        cudacpu::testing::failCall(failure.function, failure.occurrence, cudaErrorInvalidValue);
    }
    s.failing = pushBesidePausedQueue(*s.instance, input, s.first.get(), s.kept, s.first, s.resumed);
    EXPECT_EQ(s.failing.leftOnThread, cudaSuccess) << "the failed push left an error on its thread";
    bool met = true;
    for (const InjectedFailure& failure : failures) {
        if (cudacpu::testing::callCounts()[failure.function] < failure.occurrence) {
            ADD_FAILURE() << "the push did not meet the failure of " << failure.function;
            met = false;
        }
    }
    return met;
}

inline void runCaseSteps(CaseState& s, const PushSweepCase& c, Start start,
                         const std::vector<InjectedFailure>& failures, const Expectations& expected)
{
    int position = 0;
    if (!startCase(s, c, start, position)) {
        return;
    }
    const std::vector<Picture>& pictures = expected[start.settings()];
    const SharedPtr<IAsyncSample> failingInput = c.makeInput(start.settings(), position);
    const SharedPtr<IAsyncSample> otherInputs[] = {c.makeInput(start.settings(), position),
                                                   c.makeInput(start.settings(), position + 1)};
    const ResumedOnExit resumedOnExit{s};
    if (!pushMeetingFailures(s, failingInput, failures)) {
        return;
    }
    const int failingPosition = position;
    if (s.failing.result.isSuccess()) {
        ++position;
    }

    const SharedPtr<IAsyncSample>& otherInput = otherInputs[position - failingPosition];
    s.another = pushBesidePausedQueue(*s.instance, otherInput, s.other.get(), s.kept, s.first, s.resumed);
    ASSERT_TRUE(s.another.result.isSuccess()) << s.another.result.getMessage();
    const cudaStream_t otherStream = asCudaStream(s.other);
    while (cudaStreamQuery(otherStream) == cudaErrorNotReady && !cudacpu::testing::heldBack(otherStream)) {
        std::this_thread::yield();
    }
    if (!s.resumed && cudaStreamQuery(otherStream) == cudaSuccess) {
        // The other queue ran before anything still queued on the paused one.
        expectPicture(s.another, c, otherStream, pictures[position], "the push on another queue, before the first");
    }
    cudacpu::testing::resumeStream(asCudaStream(s.first));
    s.resumed = true;
    expectPicture(s.another, c, otherStream, pictures[position], "the push on another queue");
    if (s.failing.result.isSuccess()) {
        expectPicture(s.failing, c, asCudaStream(s.first), pictures[failingPosition], "the push that met the failure");
    }
    ++position;

    s.next.result =
        s.instance->push(c.makeInput(start.settings(), position), s.first.get(), s.kept, s.kept, s.next.output);
    s.next.leftOnThread = cudaGetLastError();
    expectPicture(s.next, c, asCudaStream(s.first), pictures[position], "the next push on the same queue");
}

// A push whose uploads could be ordered neither by a future of its queue nor by a wait for the
// queue fails, and every later push, on another queue or on the same one, is refused: nothing
// enqueued, no error left on the thread.
inline void runUnorderedCaseSteps(CaseState& s, const PushSweepCase& c, Start start,
                                  const std::vector<InjectedFailure>& failures)
{
    int position = 0;
    if (!startCase(s, c, start, position)) {
        return;
    }
    const SharedPtr<IAsyncSample> inputs[] = {c.makeInput(start.settings(), position),
                                              c.makeInput(start.settings(), position)};
    const ResumedOnExit resumedOnExit{s};
    if (!pushMeetingFailures(s, inputs[0], failures)) {
        return;
    }
    EXPECT_FALSE(s.failing.result.isSuccess()) << "a push whose uploads were never ordered succeeded";
    s.another = pushBesidePausedQueue(*s.instance, inputs[1], s.other.get(), s.kept, s.first, s.resumed);
    s.next = pushBesidePausedQueue(*s.instance, inputs[1], s.first.get(), s.kept, s.first, s.resumed);
    for (const Pushed* later : {&s.another, &s.next}) {
        EXPECT_EQ(later->result.getCode(), QuorImageSdk::ResultCodeInvalidState) << later->result.getMessage();
        EXPECT_FALSE(later->output) << "a refused push handed out a sample";
        EXPECT_EQ(later->leftOnThread, cudaSuccess) << "a refused push left an error on its thread";
    }
}

template <typename Steps>
void runCase(const Steps& steps, IMemoryAllocator& deviceMemory)
{
    // The steps resume the first queue themselves (ResumedOnExit) before their inputs go.
    CaseState state(deviceMemory);
    steps(state);
}

// Whether the push of a fresh case uploads tables that later frames must be ordered after: the
// instance then makes another future when the frame is not done (its future's record and the host
// wait in its place both failed).
inline bool pushOrdersItsUploads(const PushSweepCase& c, Start start, const std::vector<InjectedFailure>& frameNotDone,
                                 std::uint64_t records, IMemoryAllocator& deviceMemory)
{
    CaseState s(deviceMemory);
    int position = 0;
    if (!startCase(s, c, start, position)) {
        return false;
    }
    const SharedPtr<IAsyncSample> input = c.makeInput(start.settings(), position);
    cudacpu::testing::startCountingCalls();
    for (const InjectedFailure& failure : frameNotDone) {
        cudacpu::testing::failCall(failure.function, failure.occurrence, cudaErrorInvalidValue);
    }
    SharedPtr<IAsyncSample> output;
    s.instance->push(input, s.first.get(), s.kept, s.kept, output);
    const bool ordered = cudacpu::testing::callCounts()["cudaEventRecord"] > records;
    cudacpu::testing::reset();
    return ordered;
}

// The cases that fail a fall-back as well, from the calls of a push without failures: the host
// wait after the queue's failed wait for the last upload (the first of each in the push, which
// orders itself before anything else); the host wait after the frame's future could not be
// recorded (the last of the push's records), which fails the push; and, for a push that uploads,
// then the future made in its place and the queue's synchronisation after that too.
struct FallBackCase {
    std::vector<InjectedFailure> failures;
    bool unordered; // the push's uploads are left unordered: later pushes are refused
};

inline std::vector<FallBackCase> fallBackCases(const PushSweepCase& c, Start start,
                                               std::map<std::string, std::uint64_t> calls,
                                               IMemoryAllocator& deviceMemory)
{
    std::vector<FallBackCase> cases;
    if (start.later && calls["cudaStreamWaitEvent"] != 0) {
        cases.push_back({{{"cudaStreamWaitEvent", 1}, {"cudaEventSynchronize", 1}}, false});
    }
    const std::uint64_t records = calls["cudaEventRecord"];
    const std::uint64_t waits = calls["cudaStreamSynchronize"];
    if (records == 0) {
        return cases;
    }
    const std::vector<InjectedFailure> frameNotDone = {{"cudaEventRecord", records},
                                                       {"cudaStreamSynchronize", waits + 1}};
    cases.push_back({frameNotDone, false});
    if (pushOrdersItsUploads(c, start, frameNotDone, records, deviceMemory)) {
        std::vector<InjectedFailure> neverOrdered = frameNotDone;
        neverOrdered.push_back({"cudaEventRecord", records + 1});
        neverOrdered.push_back({"cudaStreamSynchronize", waits + 2});
        cases.push_back({neverOrdered, true});
    }
    return cases;
}

} // namespace PushSweepDetail

// Runs every case of the sweep: the calls of a first push and of a later one (whose frame
// re-uploads tables when the case retunes), then the few cases that fail a fall-back as well.
// Each case starts from the stand-in's start state.
inline void sweepPushFailures(const PushSweepCase& c, IMemoryAllocator& deviceMemory)
{
    using namespace PushSweepDetail;
    const Expectations expected = expectedPictures(c, deviceMemory);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the pushes without a failure";
    int cases = 0;
    for (const Start start : {Start{false, false}, Start{true, c.retunes}}) {
        const std::map<std::string, std::uint64_t> calls = callsOfThePush(c, start, deviceMemory);
        const char* which = start.later ? " in a later push" : " in a first push";
        for (const auto& [function, count] : calls) {
            for (std::uint64_t occurrence = 1; occurrence <= count; ++occurrence, ++cases) {
                const std::vector<InjectedFailure> failures = {{function, occurrence}};
                SCOPED_TRACE(describe(failures) + " of " + std::to_string(count) + which);
                runCase([&](CaseState& s) { runCaseSteps(s, c, start, failures, expected); }, deviceMemory);
                cudacpu::testing::reset();
            }
        }
        for (const FallBackCase& fallBack : fallBackCases(c, start, calls, deviceMemory)) {
            ++cases;
            SCOPED_TRACE(describe(fallBack.failures) + which);
            if (fallBack.unordered) {
                runCase([&](CaseState& s) { runUnorderedCaseSteps(s, c, start, fallBack.failures); }, deviceMemory);
            } else {
                runCase([&](CaseState& s) { runCaseSteps(s, c, start, fallBack.failures, expected); }, deviceMemory);
            }
            cudacpu::testing::reset();
        }
    }
    ::testing::Test::RecordProperty("cases", cases);
}

namespace PushSweepDetail {

// The allocations of a first push that its cases refuse: each of the last kRefusedLast (those
// around and after the launch), and one in every few before them, so that a first push that
// computes its tables (hundreds of allocations, each case a new instance) stays cheap.
constexpr std::uint64_t kRefusedLast = 48;

inline std::vector<std::uint64_t> refusedOfAFirstPush(std::uint64_t allocations)
{
    std::vector<std::uint64_t> refused;
    const std::uint64_t tail = allocations > kRefusedLast ? allocations - kRefusedLast : 0;
    const std::uint64_t step = tail / kRefusedLast + 1;
    for (std::uint64_t n = 1; n <= allocations; n += n <= tail ? step : 1) {
        refused.push_back(n);
    }
    return refused;
}

// Pushes input with its refused-th allocation refused (none for 0) and, when the push fails,
// pushes the same input again, as a host retries; returns the push's allocations. What is handed
// out must be the expected picture. A push that makes fewer allocations (a cache of the renderer
// already filled) is a push without a refusal.
inline std::uint64_t pushRefusedThenRetried(QuorImageSdk::Transform::ITransformInstance& instance,
                                            const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                            IMemoryAllocator& deviceMemory, std::uint64_t refused,
                                            const PushSweepCase& c, const Picture& expected)
{
    Result pushed;
    SharedPtr<IAsyncSample> output;
    const auto push = [&] { pushed = instance.push(input, queue, deviceMemory, deviceMemory, output); };
    std::uint64_t allocations = 0;
    if (refused == 0) {
        allocations = countAllocations(push).count;
        EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    } else {
        runWithAllocationRefused(refused, push);
    }
    if (!pushed.isSuccess() && refused != 0) {
        EXPECT_FALSE(output) << "a failed push handed out a sample";
        EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the failed push left an error on its thread";
        push();
        EXPECT_TRUE(pushed.isSuccess()) << "the retry: " << pushed.getMessage();
    }
    if (pushed.isSuccess()) {
        EXPECT_TRUE(renderedRows(output, c.rowBytes, c.rows) == expected)
            << (refused == 0 ? "the push" : "the push or its retry") << " renders a wrong picture";
    }
    return allocations;
}

} // namespace PushSweepDetail

// Host allocations of a push made on the pushing thread (the stand-in's device memory among them)
// refused in turn: every one of a push after a first frame, and most of a first push (see
// refusedOfAFirstPush). The push fails or gives the right picture, and when it fails, the same
// input pushed again (as a host retries) gives the right picture: a failed push has changed
// nothing the host can see, not even an input that an in-place renderer rewrites.
inline void sweepRefusedAllocationsOfAPush(const PushSweepCase& c, IMemoryAllocator& deviceMemory)
{
    using namespace PushSweepDetail;
    const Expectations expected = expectedPictures(c, deviceMemory);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "the pushes without a failure";

    // A first push: a new instance for each case.
    const auto firstPush = [&](std::uint64_t refused) {
        const SharedPtr<ICommandQueueProvider> queue = makeQueue();
        const SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance = made(c, queue.get(), deviceMemory);
        return pushRefusedThenRetried(*instance, c.makeInput(0, 0), queue.get(), deviceMemory, refused, c,
                                      expected[0][0]);
    };
    const std::uint64_t firstAllocations = firstPush(0);
    for (const std::uint64_t refused : refusedOfAFirstPush(firstAllocations)) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " of " + std::to_string(firstAllocations) +
                     " in a first push");
        firstPush(refused);
        cudacpu::testing::reset();
    }

    // A later push: frames of one position render the same picture whatever came before them, so
    // one instance takes every case after its first frame.
    const SharedPtr<ICommandQueueProvider> queue = makeQueue();
    const SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance = made(c, queue.get(), deviceMemory);
    // The second frame's first push may still grow what the instance keeps: the third one's
    // allocations are those of every later push.
    pushRefusedThenRetried(*instance, c.makeInput(0, 0), queue.get(), deviceMemory, 0, c, expected[0][0]);
    pushRefusedThenRetried(*instance, c.makeInput(0, 1), queue.get(), deviceMemory, 0, c, expected[0][1]);
    const std::uint64_t laterAllocations =
        pushRefusedThenRetried(*instance, c.makeInput(0, 1), queue.get(), deviceMemory, 0, c, expected[0][1]);
    for (std::uint64_t refused = 1; refused <= laterAllocations; ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " of " + std::to_string(laterAllocations) +
                     " in a later push");
        pushRefusedThenRetried(*instance, c.makeInput(0, 1), queue.get(), deviceMemory, refused, c, expected[0][1]);
    }
}

#endif

} // namespace TestSupport
