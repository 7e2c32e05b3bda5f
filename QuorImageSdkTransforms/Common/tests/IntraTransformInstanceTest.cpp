// The intra transform instance: input checks and the frame push through the renderer.
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "HostInstanceTest.h"

#include <string>

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using QuorImageSdk::Platform::TaskStatus;

using IntraTransformInstanceTest = HostInstanceTest;

// Each row holds one bad input and must fail with its code and exact message, leave the output
// empty and never reach the renderer. The picture has 4 rows of 16 bytes of 2-byte samples, so a
// frame needs 64 bytes and a pitch of at least 16.
TEST_F(IntraTransformInstanceTest, PushRefusesBadInputsWithTheirCodesAndMessages)
{
    auto instance = makeInstance();
    // A frame whose descriptor is otherwise complete but has no pitch property, so the failure
    // comes from the property lookup (code 1) rather than from a size check.
    auto withoutPitch = frameMetadata(kPitch);
    withoutPitch->removeProperty(QuorImageSdk::Metadata::metaKeyPitch());
    struct Row {
        const char* behaviour;
        SharedPtr<IAsyncSample> input;
        int code;
        std::string message;
    };
    // Code 6 marks a buffer or pitch below what the descriptor itself needs. Code 5 covers a null
    // sample, missing parts, and a pitch that overruns the block, does not split into whole
    // samples or does not fit the kernels' 32-bit pitch.
    const Row rows[] = {
        {"null input", SharedPtr<IAsyncSample>(), 5, "TransformInstance::push received null input sample."},
        {"no metadata", makeSample(0, {}, deviceBlock(*m_allocator, kFrameSize)), 5,
         "input sample metadata is invalid"},
        {"no buffer", makeSample(0, frameMetadata(kPitch), {}), 5, "input sample buffer is invalid"},
        {"buffer one byte short", frame(0, kFrameSize - 1), 6,
         "Sample buffer size is too small: 63, should be at least 64 bytes."},
        {"pitch one byte short", frame(0, kFrameSize, kPitch - 1), 6,
         "Sample pitch is too small: 15, should be at least 16 bytes."},
        {"no pitch", makeSample(0, withoutPitch, deviceBlock(*m_allocator, kFrameSize)), 1,
         "Element 'uncompressedFrameCaptureSet' doesn't have 'pitch' property value set."},
        // The block holds the descriptor's size, but not rows this far apart.
        {"pitch wider than the block holds", frame(0, kFrameSize, kPitch + 2), 5,
         "Sample pitch 18 for 4 rows needs 70 bytes, but the block size is 64 bytes."},
        {"pitch wider by a whole sample than a block one byte short", frame(0, 69, kPitch + 2), 5,
         "Sample pitch 18 for 4 rows needs 70 bytes, but the block size is 69 bytes."},
        {"pitch not a multiple of the sample size", frame(0, 2 * kFrameSize, kPitch + 1), 5,
         "Sample pitch 17 is not a multiple of the sample size 2 bytes."},
        // -256 once narrowed to the kernels' signed 32-bit pitch.
        {"pitch beyond 32 bits", frame(0, kFrameSize, 4294967040u), 5,
         "Sample pitch 4294967040 does not fit in the 32-bit pitch of the kernels (at most 2147483647 bytes)."},
        {"pitch just beyond the signed 32-bit range", frame(0, kFrameSize, 2147483648u), 5,
         "Sample pitch 2147483648 does not fit in the 32-bit pitch of the kernels (at most 2147483647 bytes)."},
    };
    for (const Row& row : rows) {
        // Names the row in any failure, since all rows share one set of expectations.
        SCOPED_TRACE(row.behaviour);
        SharedPtr<IAsyncSample> output;
        const Result result = push(*instance, row.input, output);
        EXPECT_EQ(result.getCode(), row.code);
        EXPECT_EQ(std::string(result.getMessage()), row.message);
        // No refusal may hand out a sample, not even an empty one.
        EXPECT_FALSE(output);
    }
    // The probe counts over all rows together, so zero shows that none of the refusals reached a
    // render or a renderer update.
    EXPECT_EQ(m_probe->renders, 0);
    EXPECT_TRUE(m_probe->firstFrames.empty()) << "no renderer update before the input passed";

    SharedPtr<IAsyncSample> output;
    // The same instance accepts frames once the inputs are right, so the refusals above left it
    // usable.
    EXPECT_TRUE(push(*instance, frame(0), output).isSuccess()) << "exactly the required size and pitch pass";
    // A 70-byte block with pitch 18 is exactly 3 x 18 + 16: every row but the last needs a whole
    // pitch, and the last needs only its 16 bytes of samples.
    EXPECT_TRUE(push(*instance, frame(0, 70, kPitch + 2), output).isSuccess())
        << "a wider pitch passes when its last row ends inside the block";

    // A picture without columns still has rows the pitch places: an in-place renderer hands the
    // block on with them.
    auto empty = makeInstance(uncompressedDescriptor(0, 4));
    // With 0 columns the last row needs no bytes, but the three before it still need a pitch each:
    // 3 x 16 + 0 = 48, so 40 bytes fail with code 5 and 48 bytes pass.
    EXPECT_EQ(push(*empty, frame(0, 40, kPitch), output),
              Result(5, "Sample pitch 16 for 4 rows needs 48 bytes, but the block size is 40 bytes."));
    EXPECT_TRUE(push(*empty, frame(0, 48, kPitch), output).isSuccess());
}

TEST_F(IntraTransformInstanceTest, TheOutputKeepsPositionRationalAndCompletes)
{
    auto instance = makeInstance();
    const auto input = frame(41);
    SharedPtr<IAsyncSample> output;
    // ASSERT rather than EXPECT, so the lines below never dereference an empty output.
    ASSERT_TRUE(push(*instance, input, output).isSuccess());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->getDisplayPosition(), 41);
    EXPECT_EQ(output->getRational(), input->getRational());
    // A pointer comparison: the output carries the input's own metadata element, not a copy.
    EXPECT_EQ(output->getMetadata().get(), input->getMetadata().get());
    // The output block is sized by what the renderer reports, not by the input block.
    EXPECT_EQ(output->getBuffer()->getSize(), m_probe->outputSize);
    ASSERT_TRUE(output->getTaskFuture());
    // The output holds a task future, and waiting on it ends in Done rather than Failed.
    EXPECT_EQ(output->getTaskFuture()->wait(), TaskStatus::Done);
}

TEST_F(IntraTransformInstanceTest, FirstFrameIsTrueOnlyForTheFirstUpdateEvenAfterAFailedPush)
{
    auto instance = makeInstance();
    // The render throws after the renderer was updated; the exception text comes back wrapped in
    // code 1.
    m_probe->renderThrows = true;
    SharedPtr<IAsyncSample> output;
    EXPECT_EQ(push(*instance, frame(0), output), Result(1, "std::exception 'render failed' occurred"));
    m_probe->renderThrows = false;
    EXPECT_TRUE(push(*instance, frame(1), output).isSuccess());
    EXPECT_TRUE(push(*instance, frame(2), output).isSuccess());
    // There are three entries for three pushes, so the failed push also updated the renderer. It
    // used up the first-frame flag, and the later successful pushes see false.
    EXPECT_EQ(m_probe->firstFrames, (std::vector<bool>{true, false, false}));
}

TEST_F(IntraTransformInstanceTest, ARendererWithoutBlockOrMetadataFailsWithCode7)
{
    auto instance = makeInstance();
    SharedPtr<IAsyncSample> output;
    m_probe->setsBlock = false;
    // A render that returns without an output block is refused with code 7, and no sample is
    // handed out.
    EXPECT_EQ(push(*instance, frame(0), output), Result(7, "renderSample() has to set outMemBlock"));
    EXPECT_FALSE(output);
    // The block is restored before the metadata is withheld, so each message is reached on its
    // own.
    m_probe->setsBlock = true;
    m_probe->setsMetadata = false;
    EXPECT_EQ(push(*instance, frame(0), output), Result(7, "renderSample() has to set outputMetadata"));
    EXPECT_FALSE(output);
}

TEST_F(IntraTransformInstanceTest, RequiredSizeFollowsTheDescriptorTag)
{
    namespace Meta = QuorImageSdk::Metadata;
    // A QUORCORE frame is 1/64 of the renderer's output; its pitch is never read.
    m_probe->outputSize = 64 * 10 + 63;
    auto core = makeInstance(Meta::createMetaElement(Meta::metaTagQuorCorePictureTrackDescriptor()));
    SharedPtr<IAsyncSample> output;
    // The capture set has no pitch at all, and the QUORCORE push still does not fail on it with
    // code 1.
    auto noPitch = Meta::createMetaElement(Meta::metaTagQuorCoreFrameCaptureSet());
    EXPECT_EQ(push(*core, makeSample(0, noPitch, deviceBlock(*m_allocator, 9)), output).getCode(), 6);
    EXPECT_TRUE(push(*core, makeSample(0, noPitch, deviceBlock(*m_allocator, 10)), output).isSuccess());

    try {
        // A capture-set tag used as the instance's descriptor must make construction throw a
        // Result; reaching the next line means nothing was thrown.
        makeInstance(Meta::createMetaElement(Meta::metaTagUncompressedFrameCaptureSet()));
        ADD_FAILURE() << "an instance was made for a frame capture set";
    } catch (const Result& refused) {
        EXPECT_EQ(refused, Result(7, "TransformInstance: Invalid Metadata tag."));
    }
    EXPECT_EQ(m_probe->destroyed, 1) << "the refused instance's renderer is destroyed with it";
}

// An instance around the test renderer whose tools fail as m_faults says.
class IntraTransformInstanceToolFaultTest : public HostInstanceTest {
protected:
    // The renderer shares m_probe and the tools share m_faults, so a test can switch faults on and
    // off after the instance exists.
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> makeFaultyInstance()
    {
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(
            new IntraTransformInstance(std::make_unique<TestRenderer>(m_probe),
                                       std::make_shared<FaultyHostTools>(m_faults), uncompressedDescriptor(), 77));
    }

    // Starts a row afresh: a renderer that uploads on every frame, and tools without faults.
    void startRow()
    {
        *m_probe = RendererProbe();
        // Every push after the first then has an earlier upload that the next frame must wait for.
        m_probe->uploads = true;
        *m_faults = HostToolFaults();
    }

    // Held through a shared pointer so that FaultyHostTools sees every change made here after
    // construction.
    std::shared_ptr<HostToolFaults> m_faults = std::make_shared<HostToolFaults>();
};

TEST_F(IntraTransformInstanceToolFaultTest, AFrameIsRenderedOnlyOnceTheQueueOrTheHostWaitedForTheLastUpload)
{
    struct Row {
        const char* behaviour;
        TaskStatus hostWait; // what the wait on the last upload's future gives
        bool renders;
    };
    const Row rows[] = {
        {"the host waits instead of the queue", TaskStatus::Done, true},
        {"the host wait fails too (the upload failed)", TaskStatus::Failed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.behaviour);
        // Resets the shared probe and faults in place; replacing the pointers instead would cut
        // the link to the instance made next.
        startRow();
        m_faults->futureStatus = row.hostWait;
        auto instance = makeFaultyInstance();
        SharedPtr<IAsyncSample> output;
        // A first push has no earlier upload, so the queue wait that fails below is not yet
        // involved.
        ASSERT_TRUE(push(*instance, frame(0), output).isSuccess()) << "the first push waits for nothing";

        // The queue can no longer wait for the earlier upload. The only way left to order frame 1
        // after it is the host's wait on that upload's future, whose status the row sets.
        m_faults->waitFails = true;
        SharedPtr<IAsyncSample> waiting;
        const Result result = push(*instance, frame(1), waiting);
        if (row.renders) {
            EXPECT_TRUE(result.isSuccess()) << result.getMessage();
            // Two renders: frame 0 and frame 1, which went ahead once the host wait gave Done.
            EXPECT_EQ(m_probe->renders, 2);
        } else {
            EXPECT_EQ(result, Result(1, "the queue cannot wait"));
            EXPECT_FALSE(waiting);
            EXPECT_EQ(m_probe->renders, 1) << "a frame was rendered before its tables were sure to be there";
            EXPECT_EQ(m_probe->firstFrames.size(), 1u) << "the renderer was updated for a frame it did not render";
        }

        m_faults->waitFails = false;
        // The failure does not stick: with the queue wait working again, frame 2 pushes normally.
        EXPECT_TRUE(push(*instance, frame(2), output).isSuccess()) << "the next push tries again";
    }
}

TEST_F(IntraTransformInstanceToolFaultTest, OnlyAFrameHandedOutIsCommittedToTheRenderer)
{
    startRow();
    // No uploads, so only the render, the record and the host synchronize can fail here.
    m_probe->uploads = false;
    auto instance = makeFaultyInstance();
    SharedPtr<IAsyncSample> output;
    // The first failure happens inside the render itself.
    m_probe->renderThrows = true;
    EXPECT_EQ(push(*instance, frame(0), output), Result(1, "std::exception 'render failed' occurred"));
    m_probe->renderThrows = false;
    // The render succeeds, but the frame's record fails, and the one host synchronize tried in its
    // place fails too. The push therefore fails after rendering.
    m_faults->recordFails = true;
    m_faults->synchronizesToFail = 1;
    EXPECT_EQ(push(*instance, frame(0), output), Result(1, "no record")) << "a failure after the render";
    // Neither failed push reached a commit, including the one whose render had completed.
    EXPECT_EQ(m_probe->commits, 0);
    m_faults->recordFails = false;
    EXPECT_TRUE(push(*instance, frame(0), output).isSuccess());
    // Only the push that handed out a sample is committed, so the count is 1.
    EXPECT_EQ(m_probe->commits, 1);
}

TEST_F(IntraTransformInstanceToolFaultTest, UploadsThatCannotBeOrderedRefuseEveryLaterPush)
{
    // A CPU device supplies a second queue provider that has nothing to do with m_queue.
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> cpu(new QuorImageSdk::Platform::Cpu::CpuComputeDevice());
    SharedPtr<ICommandQueueProvider> other;
    ASSERT_TRUE(cpu->createCommandQueueProvider(other).isSuccess());
    const Result refused(8, "TransformInstance: the uploads of a failed push could not be ordered before later "
                            "frames; a new instance is needed.");
    struct Row {
        const char* behaviour;
        int synchronizesToFail;
        bool pushSucceeds;
        bool laterPushesRender;
    };
    // Rows differ in how many host synchronizes fail. With none, the push itself is rescued. With
    // one, only the failed push reports an error. With two, nothing orders the uploads, and every
    // later push is refused with code 8.
    const Row rows[] = {
        {"the host waits for the queue instead of a record", 0, true, true},
        {"the host waits for the queue instead of a record or a future", 1, false, true},
        {"neither a record, a future nor the host wait", 2, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.behaviour);
        startRow();
        // The frame's record after its render, then the future that would order later frames.
        m_faults->recordFails = true;
        // The one future that would have ordered later frames after the uploads throws as well.
        m_faults->futuresToThrow = 1;
        m_faults->synchronizesToFail = row.synchronizesToFail;
        auto instance = makeFaultyInstance();
        SharedPtr<IAsyncSample> output;
        const Result pushed = push(*instance, frame(0), output);
        if (row.pushSucceeds) {
            EXPECT_TRUE(pushed.isSuccess()) << "the frame is done once the host waited: " << pushed.getMessage();
            EXPECT_TRUE(output);
        } else {
            // The push reports the record failure, not the failures of the fallbacks after it.
            EXPECT_EQ(pushed, Result(1, "no record")) << "the push reports its first failure";
            EXPECT_FALSE(output);
        }
        m_faults->recordFails = false;

        // Another queue, and the one that uploaded: queues are not told apart.
        for (ICommandQueueProvider* queue : {other.get(), m_queue.get()}) {
            SharedPtr<IAsyncSample> later;
            // Two later pushes per row, one on each queue.
            const Result result = push(*instance, frame(1), later, queue);
            if (row.laterPushesRender) {
                EXPECT_TRUE(result.isSuccess()) << result.getMessage();
            } else {
                EXPECT_EQ(result, refused);
                EXPECT_FALSE(later);
            }
        }
        // Frame 0 always renders before its record fails, so renders are 1, plus 2 when both later
        // pushes render.
        EXPECT_EQ(m_probe->renders, row.laterPushesRender ? 3 : 1);
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
