// The stream transform instance: frame order, precharge, turnarounds at the ends and seeking.
#include "QuorImageSdkTransforms/Common/StreamTransformInstance.h"
#include "HostInstanceTest.h"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using QuorImageSdk::Platform::TaskStatus;
using QuorImageSdk::Transform::IReferencedSamplesIterator;
using QuorImageSdk::Transform::ITransformInstance;

// Fixture helpers built on HostInstanceTest's makeStreamInstance, frame, push and m_probe:
// referenced seeks and reads back the precharge list, pushFrame pushes one frame and checks the
// position of any output, and pushPrechargeAndFrames chains the two so a test only names the
// displayed frames.
class StreamTransformInstanceTest : public HostInstanceTest {
protected:
    // The positions the instance asks to precharge for position and direction, in push order.
    std::vector<int64_t> referenced(ITransformInstance& instance, int64_t position, int32_t direction)
    {
        SharedPtr<IReferencedSamplesIterator> samples;
        // A failed seek is recorded as a non-fatal failure, and the loop below then yields an
        // empty list instead of crashing.
        const Result result = instance.getReferencedSamples(position, direction, samples);
        EXPECT_TRUE(result.isSuccess()) << result.getMessage();
        std::vector<int64_t> positions;
        // A null iterator ends the loop at once; otherwise next writes each position in push order
        // and returns false after the last.
        for (int64_t next = 0; samples && samples->next(next);) {
            positions.push_back(next);
        }
        return positions;
    }

    // Pushes position and returns whether an output came back; fails the test on an error.
    bool pushFrame(ITransformInstance& instance, int64_t position)
    {
        // Starts empty, so a precharge frame, which the tests show returns no output, reads back
        // as false.
        SharedPtr<IAsyncSample> output;
        const Result result = push(instance, frame(position), output);
        EXPECT_TRUE(result.isSuccess()) << "position " << position << ": " << result.getMessage();
        // Only a displayed frame has an output, and it must carry the position that was pushed.
        if (output) {
            EXPECT_EQ(output->getDisplayPosition(), position);
        }
        return static_cast<bool>(output);
    }

    // Pushes the precharge of the current list (no outputs) and then the frames of positions.
    void pushPrechargeAndFrames(ITransformInstance& instance, const std::vector<int64_t>& positions)
    {
        // Seeking to the expected position with direction 0 is the current place, so it changes
        // nothing and only reads the precharge still owed; each of those pushes must give no
        // output before the frames are pushed.
        for (int64_t precharge : referenced(instance, instance.getExpectedPosition(), 0)) {
            EXPECT_FALSE(pushFrame(instance, precharge)) << "precharge " << precharge;
        }
        for (int64_t position : positions) {
            EXPECT_TRUE(pushFrame(instance, position)) << "frame " << position;
        }
    }
};

// Forward precharge is the four positions before start, ascending; backward precharge is the four
// after start, descending. Positions past an end reflect about it: forward from 2 gives -2, -1, 0,
// 1, which becomes 2, 1, 0, 1. Backward from 97 in a stream whose last position is 99 gives 101,
// 100, 99, 98, which becomes 97, 98, 99, 98.
TEST_F(StreamTransformInstanceTest, PrechargePositionsReflectAtTheEnds)
{
    struct Row {
        const char* behaviour;
        int64_t start;
        int32_t direction;
        std::vector<int64_t> pushes;
    };
    const Row rows[] = {
        {"forward from 10 steps down", 10, 1, {6, 7, 8, 9}},
        {"forward from 2 reflects at 0", 2, 1, {2, 1, 0, 1}},
        {"the last position goes backward", 99, 0, {95, 96, 97, 98}},
        {"backward from 50 steps up", 50, 2, {54, 53, 52, 51}},
        {"position 0 goes forward", 0, 2, {4, 3, 2, 1}},
        {"backward from 97 reflects at 99", 97, 2, {97, 98, 99, 98}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.behaviour);
        // A fresh instance for each row, so one seek cannot affect the next row's list or reset
        // count.
        auto instance = makeStreamInstance(100);
        EXPECT_EQ(referenced(*instance, row.start, row.direction), row.pushes);
        // A seek sets the expected position to start itself, not to the first precharge entry.
        EXPECT_EQ(instance->getExpectedPosition(), row.start);
    }
}

TEST_F(StreamTransformInstanceTest, ANewStreamPrechargesFromZeroAndTurnsAtBothEnds)
{
    auto instance = makeStreamInstance(8);
    // On a fresh stream, forward from 0 is -4 to -1, reflected to 4, 3, 2, 1.
    EXPECT_EQ(referenced(*instance, 0, 0), (std::vector<int64_t>{4, 3, 2, 1}));
    EXPECT_EQ(m_probe->temporalResets, 0) << "the current position and direction change nothing";
    pushPrechargeAndFrames(*instance, {0, 1, 2, 3, 4, 5, 6, 7});
    // Rendering 7, the last of 8 positions, turns the stream: the next expected frame is 6, going
    // backward.
    EXPECT_EQ(instance->getExpectedPosition(), 6);
    EXPECT_EQ(instance->getDirection(), 2);
    // Any precharge the turn lists at 6 is read and pushed first; rendering 0 then turns the
    // stream forward again, to 1.
    pushPrechargeAndFrames(*instance, {6, 5, 4, 3, 2, 1, 0});
    EXPECT_EQ(instance->getExpectedPosition(), 1);
    EXPECT_EQ(instance->getDirection(), 1);
}

TEST_F(StreamTransformInstanceTest, PrechargeOutputsAreFoldedIntoTheNextOutput)
{
    auto instance = makeStreamInstance(100);
    EXPECT_EQ(referenced(*instance, 10, 1), (std::vector<int64_t>{6, 7, 8, 9}));
    // Seeking away from the current place resets the renderer's temporal state once.
    EXPECT_EQ(m_probe->temporalResets, 1);
    for (int64_t precharge : {6, 7, 8, 9}) {
        // The output is pre-filled with an unrelated frame to show that a precharge push clears it
        // rather than leaving it as it was.
        SharedPtr<IAsyncSample> output = frame(1000);
        ASSERT_TRUE(push(*instance, frame(precharge), output).isSuccess());
        EXPECT_FALSE(output) << "a precharge frame empties the caller's output";
    }
    SharedPtr<IAsyncSample> output;
    ASSERT_TRUE(push(*instance, frame(10), output).isSuccess());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->getTaskFuture()->wait(), TaskStatus::Done);
    // Four precharge renders plus the displayed frame make five.
    EXPECT_EQ(m_probe->renders, 5);
    EXPECT_EQ(instance->getExpectedPosition(), 11);
    EXPECT_EQ(instance->getDirection(), 1);
    SharedPtr<ITaskFuture> none;
    // The precharge future went out with frame 10's output, so nothing is left to release and the
    // call fails with code 8 and this exact message.
    EXPECT_EQ(instance->releasePrechargeFuture(none), Result(8, "releasePrechargeFuture: no precharge present."));
}

TEST_F(StreamTransformInstanceTest, FramesOutOfOrderAreRefused)
{
    auto instance = makeStreamInstance(100);
    SharedPtr<IAsyncSample> output;
    // A fresh stream owes the precharge 4, 3, 2, 1 first, so frame 0 is refused with code 8.
    EXPECT_EQ(push(*instance, frame(0), output),
              Result(8, "StreamTransformInstance::push(): unexpected frame number for precharge: 0 != 4."));
    EXPECT_EQ(referenced(*instance, 0, 0), (std::vector<int64_t>{4, 3, 2, 1})) << "a refused push takes nothing off";
    EXPECT_EQ(push(*instance, frame(-1), output),
              Result(5, "StreamTransformInstance::push() displayPosition invalid (-1)."));
    EXPECT_EQ(push(*instance, SharedPtr<IAsyncSample>(), output),
              Result(5, "TransformInstance::push received null input sample."));
    // Pushes the whole precharge and no frames, so the stream now expects frame 0.
    pushPrechargeAndFrames(*instance, {});
    EXPECT_EQ(push(*instance, frame(5), output),
              Result(8, "StreamTransformInstance::push(): unexpected frame number: 5instead of 0."));
    // The probe's renderer now throws, and push reports that as code 1.
    m_probe->renderThrows = true;
    EXPECT_EQ(push(*instance, frame(0), output).getCode(), 1);
    EXPECT_EQ(instance->getExpectedPosition(), 0) << "a failed frame does not advance";
}

TEST_F(StreamTransformInstanceTest, PitchesTheBlockOrTheKernelsCannotTakeAreRefusedBeforeRendering)
{
    auto instance = makeStreamInstance(100);
    SharedPtr<IAsyncSample> output;
    // Pitch 18 is kPitch + 2, so kPitch is 16. Four rows then span 3 × 18 + 16 = 70 bytes, more
    // than the 64-byte block.
    EXPECT_EQ(push(*instance, frame(4, kFrameSize, kPitch + 2), output),
              Result(5, "Sample pitch 18 for 4 rows needs 70 bytes, but the block size is 64 bytes."));
    // The block is doubled so that size passes, leaving only pitch 17, which is odd against 2-byte
    // samples.
    EXPECT_EQ(push(*instance, frame(4, 2 * kFrameSize, kPitch + 1), output),
              Result(5, "Sample pitch 17 is not a multiple of the sample size 2 bytes."));
    // The pitch is a valid uint32 but above INT32_MAX, so the kernels' 32-bit signed pitch cannot
    // hold it.
    EXPECT_EQ(push(*instance, frame(4, kFrameSize, 4294967040u), output),
              Result(5, "Sample pitch 4294967040 does not fit in the 32-bit pitch of the kernels (at most 2147483647 "
                        "bytes)."));
    // All three are refused before any render or first frame reaches the probe.
    EXPECT_EQ(m_probe->renders, 0);
    EXPECT_TRUE(m_probe->firstFrames.empty());
    // The refusals take nothing off the precharge list.
    EXPECT_EQ(referenced(*instance, 0, 0), (std::vector<int64_t>{4, 3, 2, 1}));
}

TEST_F(StreamTransformInstanceTest, AFailedPrechargeFrameStaysListedUntilItRenders)
{
    auto instance = makeStreamInstance(100);
    // Position 4 is the first precharge entry, so it renders with no output.
    EXPECT_FALSE(pushFrame(*instance, 4));
    m_probe->renderThrows = true;
    SharedPtr<IAsyncSample> output;
    EXPECT_EQ(push(*instance, frame(3), output), Result(1, "std::exception 'render failed' occurred"));
    // 4 is gone, but the failed 3 stays at the head of the list.
    EXPECT_EQ(referenced(*instance, 0, 0), (std::vector<int64_t>{3, 2, 1}));
    // A failed push does not reset the temporal state.
    EXPECT_EQ(m_probe->temporalResets, 0);
    EXPECT_EQ(m_probe->commits, 1) << "the failed frame entered the renderer's temporal state";
    m_probe->renderThrows = false;
    pushPrechargeAndFrames(*instance, {0, 1});
    // One earlier commit plus one each for 3, 2 and 1 and the frames 0 and 1 makes six.
    EXPECT_EQ(m_probe->commits, 6);
}

TEST_F(StreamTransformInstanceTest, ARendererThatCannotResetFailsTheSeekWithItsResult)
{
    auto instance = makeStreamInstance(100);
    m_probe->resetThrows = true;
    SharedPtr<IReferencedSamplesIterator> samples;
    // The renderer's own code and message come back from getReferencedSamples unchanged.
    EXPECT_EQ(instance->getReferencedSamples(10, 2, samples),
              Result(10, "TestRenderer doesn't support resetTemporalState()."));
    EXPECT_FALSE(samples);
    // A fresh stream sits at 0 going forward, and the failed seek leaves both values as they were.
    EXPECT_EQ(instance->getExpectedPosition(), 0) << "the stream stays where it was";
    EXPECT_EQ(instance->getDirection(), 1);
    m_probe->resetThrows = false;
    // Once reset works again, the fresh precharge list is still intact.
    EXPECT_EQ(referenced(*instance, 0, 0), (std::vector<int64_t>{4, 3, 2, 1}));
}

TEST_F(StreamTransformInstanceTest, SeekingRefusesPositionsAndDirectionsOutsideTheStream)
{
    auto instance = makeStreamInstance(100);
    struct Row {
        int64_t position;
        int32_t direction;
        std::string message;
    };
    // A stream of 100 positions ends at 99; directions other than 0, 1 and 2 are refused, both
    // above and below.
    const Row rows[] = {
        {100, 0, "displayPosition 100 is located after last stream position (start + length)99."},
        {-3, 1, "displayPosition -3 is invalid (negative)."},
        {5, 3, "direction 3 is invalid (expected 0, 1 or 2)."},
        {5, -1, "direction -1 is invalid (expected 0, 1 or 2)."},
    };
    for (const Row& row : rows) {
        SharedPtr<IReferencedSamplesIterator> samples;
        // Each refusal has code 5 and leaves the iterator null.
        EXPECT_EQ(instance->getReferencedSamples(row.position, row.direction, samples), Result(5, row.message.c_str()));
        EXPECT_FALSE(samples);
    }
    // No refusal moves the stream or resets the renderer.
    EXPECT_EQ(instance->getExpectedPosition(), 0);
    EXPECT_EQ(m_probe->temporalResets, 0);

    // Without an end any non-negative position is accepted, and a negative one still refused.
    auto endless = makeStreamInstance(0);
    // Length 0 means no end, so 1000000 is accepted and gets the plain forward list.
    EXPECT_EQ(referenced(*endless, 1000000, 0), (std::vector<int64_t>{999996, 999997, 999998, 999999}));
    SharedPtr<IReferencedSamplesIterator> samples;
    // A negative position is refused even without an end.
    EXPECT_EQ(endless->getReferencedSamples(-2, 0, samples).getCode(), 5);
}

// Positions stay signed 64-bit numbers: a stream without an end (length 0), or one whose length, read
// as unsigned, is beyond them, turns at INT64_MAX as a stream turns at its last position; a stream of
// INT64_MAX frames ends at INT64_MAX - 1.
TEST_F(StreamTransformInstanceTest, PositionsAtTheEdgesOfTheSignedRangeNeverGoPastThem)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Row {
        const char* stream;
        int64_t length;
        int64_t start;
        int32_t direction;
        std::vector<int64_t> pushes;
        std::vector<int64_t> frames;
        int64_t expected;
        int32_t directionAfter;
    };
    // Each row seeks, pushes the precharge, pushes the frames, then checks where the stream
    // expects to be and which way it is going.
    const Row rows[] = {
        {"endless, at INT64_MAX", 0, kMax, 0, {kMax - 4, kMax - 3, kMax - 2, kMax - 1}, {kMax}, kMax - 1, 2},
        {"endless, forward onto INT64_MAX",
         0,
         kMax - 1,
         1,
         {kMax - 5, kMax - 4, kMax - 3, kMax - 2},
         {kMax - 1, kMax, kMax - 1},
         kMax - 2,
         2},
        {"endless, backward from INT64_MAX - 2 reflects at INT64_MAX",
         0,
         kMax - 2,
         2,
         {kMax - 2, kMax - 1, kMax, kMax - 1},
         {kMax - 2},
         kMax - 3,
         2},
        {"endless, at 0", 0, 0, 2, {4, 3, 2, 1}, {0, 1}, 2, 1},
        {"INT64_MAX frames, at its last",
         kMax,
         kMax - 1,
         0,
         {kMax - 5, kMax - 4, kMax - 3, kMax - 2},
         {kMax - 1},
         kMax - 2,
         2},
        {"2^63 frames (read as unsigned), at INT64_MAX",
         kMin,
         kMax,
         0,
         {kMax - 4, kMax - 3, kMax - 2, kMax - 1},
         {kMax},
         kMax - 1,
         2},
        {"2^64 - 1 frames (read as unsigned), at 5", -1, 5, 1, {1, 2, 3, 4}, {5, 6}, 7, 1},
    };
    // Every row uses a fresh instance, so no position from an earlier row leaks in.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stream);
        auto instance = makeStreamInstance(row.length);
        EXPECT_EQ(referenced(*instance, row.start, row.direction), row.pushes);
        pushPrechargeAndFrames(*instance, row.frames);
        EXPECT_EQ(instance->getExpectedPosition(), row.expected);
        EXPECT_EQ(instance->getDirection(), row.directionAfter);
    }

    const struct {
        int64_t length;
        int64_t position;
        std::string message;
    } refusals[] = {
        {kMax, kMax,
         "displayPosition 9223372036854775807 is located after last stream position (start + "
         "length)9223372036854775806."},
        {0, kMin, "displayPosition -9223372036854775808 is invalid (negative)."},
        {kMin, -1, "displayPosition -1 is invalid (negative)."},
    };
    // Each refusal leaves the fresh instance at 0.
    for (const auto& refusal : refusals) {
        auto instance = makeStreamInstance(refusal.length);
        SharedPtr<IReferencedSamplesIterator> samples;
        EXPECT_EQ(instance->getReferencedSamples(refusal.position, 0, samples), Result(5, refusal.message.c_str()));
        EXPECT_EQ(instance->getExpectedPosition(), 0);
    }
}

// Near INT64_MAX a stream without an end moves as a stream of 64 frames moves near its last position,
// shifted by INT64_MAX - 63: the same precharge lists, expected positions and directions, over seeded
// random seeks and pushes.
TEST_F(StreamTransformInstanceTest, AnEndlessStreamNearInt64MaxMovesAsAStreamNearItsLastPosition)
{
    // The finite stream's last position, 63, maps to INT64_MAX.
    constexpr int64_t kShift = std::numeric_limits<int64_t>::max() - 63;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto endless = makeStreamInstance(0);
        auto finite = makeStreamInstance(64);
        for (int step = 0; step < 12; ++step) {
            // Seeks land on positions 52 to 63. With at most five frames after each seek, the walk
            // never gets near 0, so only the turn at 63 needs modelling below.
            const int64_t position = 63 - static_cast<int64_t>(random() % 12);
            const auto direction = static_cast<int32_t>(random() % 3);
            // The finite stream's list, shifted, must equal the endless stream's list at the
            // shifted position.
            std::vector<int64_t> shifted = referenced(*finite, position, direction);
            for (int64_t& precharge : shifted) {
                precharge += kShift;
            }
            ASSERT_EQ(referenced(*endless, position + kShift, direction), shifted)
                << "seek to " << position << " in direction " << direction;
            // The frames the finite stream expects next, turning at its last position.
            std::vector<int64_t> frames;
            int64_t next = finite->getExpectedPosition();
            // getDirection returns 1 for forward and 2 for backward here, so anything but 1 steps
            // down.
            int64_t stepBy = finite->getDirection() == 1 ? 1 : -1;
            // Zero to five frames; zero means the step is a seek and its precharge only.
            for (auto count = random() % 6; count > 0; --count) {
                frames.push_back(next);
                // At 63 the next frame is 62, and the walk keeps stepping down after that.
                stepBy = next == 63 ? -1 : stepBy;
                next += stepBy;
            }
            // The finite stream is pushed first, then the same frames shifted into the endless
            // stream.
            pushPrechargeAndFrames(*finite, frames);
            for (int64_t& frame : frames) {
                frame += kShift;
            }
            pushPrechargeAndFrames(*endless, frames);
            ASSERT_EQ(endless->getExpectedPosition(), finite->getExpectedPosition() + kShift);
            ASSERT_EQ(endless->getDirection(), finite->getDirection());
        }
    }
}

TEST_F(StreamTransformInstanceTest, SeekingToTheSamePlaceKeepsWhatIsLeftAndTheOtherDirectionRestarts)
{
    auto instance = makeStreamInstance(100);
    referenced(*instance, 10, 1);
    EXPECT_FALSE(pushFrame(*instance, 6));
    // Same position with direction 0 keeps what is left of the list: 6 was pushed, so 7, 8 and 9
    // remain.
    EXPECT_EQ(referenced(*instance, 10, 0), (std::vector<int64_t>{7, 8, 9}));
    EXPECT_EQ(referenced(*instance, 10, 1), (std::vector<int64_t>{7, 8, 9}));
    // Neither same-place seek reset the renderer.
    EXPECT_EQ(m_probe->temporalResets, 1);
    // The opposite direction at the same position restarts with the backward list and another
    // reset.
    EXPECT_EQ(referenced(*instance, 10, 2), (std::vector<int64_t>{14, 13, 12, 11}));
    EXPECT_EQ(m_probe->temporalResets, 2);
    EXPECT_EQ(instance->getDirection(), 2);
    // Without a direction, a position before the current one goes backward.
    EXPECT_EQ(referenced(*instance, 3, 0), (std::vector<int64_t>{7, 6, 5, 4}));
    EXPECT_EQ(instance->getDirection(), 2);
}

TEST_F(StreamTransformInstanceTest, AStreamOfOneFramePrechargesWithItselfAndStaysThere)
{
    auto instance = makeStreamInstance(1);
    // With a single position, every reflected neighbour is 0 itself.
    EXPECT_EQ(referenced(*instance, 0, 0), (std::vector<int64_t>{0, 0, 0, 0}));
    pushPrechargeAndFrames(*instance, {0, 0, 0});
    // Each frame turns at both ends, so the stream stays at 0.
    EXPECT_EQ(instance->getExpectedPosition(), 0);
    EXPECT_EQ(referenced(*instance, 0, 2), (std::vector<int64_t>{0, 0, 0, 0}));
    SharedPtr<IReferencedSamplesIterator> samples;
    // Position 1 is past the only position.
    EXPECT_EQ(instance->getReferencedSamples(1, 0, samples).getCode(), 5);
}

TEST_F(StreamTransformInstanceTest, ReleasedPrechargeFutureCoversThePrechargeFramesSoFar)
{
    auto instance = makeStreamInstance(100);
    referenced(*instance, 10, 1);
    // Two precharge frames, 6 and 7, have been pushed, and the released future covers them.
    EXPECT_FALSE(pushFrame(*instance, 6));
    EXPECT_FALSE(pushFrame(*instance, 7));
    SharedPtr<ITaskFuture> released;
    ASSERT_TRUE(instance->releasePrechargeFuture(released).isSuccess());
    ASSERT_TRUE(released);
    EXPECT_EQ(released->wait(), TaskStatus::Done);
    SharedPtr<ITaskFuture> again = released;
    // A second release has nothing to hand out, fails with code 8, and clears the handle even
    // though it held the first future.
    EXPECT_EQ(instance->releasePrechargeFuture(again).getCode(), 8);
    EXPECT_FALSE(again) << "the out handle is emptied";
    // Releasing does not drop the pending precharge: 8 and 9 are still pushed before frame 10.
    pushPrechargeAndFrames(*instance, {10});
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
