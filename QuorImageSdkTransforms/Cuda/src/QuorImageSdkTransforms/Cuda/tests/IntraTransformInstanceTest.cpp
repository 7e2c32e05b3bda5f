// The intra transform instance: input checks, the frame push through the renderer, the futures
// that keep a frame's memory alive and the ordering of queues after a resource upload.
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"
#include "TransformTestDoubles.h"

#include <chrono>
#include <string>
#include <thread>

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using QuorImageSdk::Platform::TaskStatus;
using QuorImageSdk::Transform::IReferencedSamplesIterator;
using QuorImageSdk::Transform::ITransformInstance;
using QuorImageSdkTransforms::Cuda::TransformPlatformToolsCuda;

using IntraTransformInstanceTest = InstanceTest;

TEST_F(IntraTransformInstanceTest, PushRefusesBadInputsWithTheirCodesAndMessages)
{
    auto instance = makeInstance();
    auto withoutPitch = frameMetadata(kPitch);
    withoutPitch->removeProperty(QuorImageSdk::Metadata::metaKeyPitch());
    struct Row {
        const char* behaviour;
        SharedPtr<IAsyncSample> input;
        int code;
        std::string message;
    };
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
        SCOPED_TRACE(row.behaviour);
        SharedPtr<IAsyncSample> output;
        const Result result = push(*instance, row.input, output);
        EXPECT_EQ(result.getCode(), row.code);
        EXPECT_EQ(std::string(result.getMessage()), row.message);
        EXPECT_FALSE(output);
    }
    EXPECT_EQ(m_probe->renders, 0);
    EXPECT_TRUE(m_probe->firstFrames.empty()) << "no renderer update before the input passed";

    SharedPtr<IAsyncSample> output;
    EXPECT_TRUE(push(*instance, frame(0), output).isSuccess()) << "exactly the required size and pitch pass";
    EXPECT_TRUE(push(*instance, frame(0, 70, kPitch + 2), output).isSuccess())
        << "a wider pitch passes when its last row ends inside the block";

    // A picture without columns still has rows the pitch places: an in-place renderer hands the
    // block on with them.
    auto empty = makeInstance(uncompressedDescriptor(0, 4));
    EXPECT_EQ(push(*empty, frame(0, 40, kPitch), output),
              Result(5, "Sample pitch 16 for 4 rows needs 48 bytes, but the block size is 40 bytes."));
    EXPECT_TRUE(push(*empty, frame(0, 48, kPitch), output).isSuccess());
}

TEST_F(IntraTransformInstanceTest, TheOutputKeepsPositionRationalAndCompletes)
{
    auto instance = makeInstance();
    const auto input = frame(41);
    SharedPtr<IAsyncSample> output;
    ASSERT_TRUE(push(*instance, input, output).isSuccess());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->getDisplayPosition(), 41);
    EXPECT_EQ(output->getRational(), input->getRational());
    EXPECT_EQ(output->getMetadata().get(), input->getMetadata().get());
    EXPECT_EQ(output->getBuffer()->getSize(), m_probe->outputSize);
    ASSERT_TRUE(output->getTaskFuture());
    EXPECT_EQ(output->getTaskFuture()->wait(), TaskStatus::Done);
}

TEST_F(IntraTransformInstanceTest, FirstFrameIsTrueOnlyForTheFirstUpdateEvenAfterAFailedPush)
{
    auto instance = makeInstance();
    m_probe->renderThrows = true;
    SharedPtr<IAsyncSample> output;
    EXPECT_EQ(push(*instance, frame(0), output), Result(1, "std::exception 'render failed' occurred"));
    m_probe->renderThrows = false;
    EXPECT_TRUE(push(*instance, frame(1), output).isSuccess());
    EXPECT_TRUE(push(*instance, frame(2), output).isSuccess());
    EXPECT_EQ(m_probe->firstFrames, (std::vector<bool>{true, false, false}));
}

TEST_F(IntraTransformInstanceTest, ARendererWithoutBlockOrMetadataFailsWithCode7)
{
    auto instance = makeInstance();
    SharedPtr<IAsyncSample> output;
    m_probe->setsBlock = false;
    EXPECT_EQ(push(*instance, frame(0), output), Result(7, "renderSample() has to set outMemBlock"));
    EXPECT_FALSE(output);
    m_probe->setsBlock = true;
    m_probe->setsMetadata = false;
    EXPECT_EQ(push(*instance, frame(0), output), Result(7, "renderSample() has to set outputMetadata"));
    EXPECT_FALSE(output);
}

#if defined(CUDACPU_STANDIN)
TEST_F(IntraTransformInstanceTest, FrameMemoryStaysAliveUntilTheOutputFutureCompletes)
{
    m_probe->intermediateSize = 32;
    auto instance = makeInstance();
    cudacpu::testing::pauseStream(asCudaStream(m_queue));
    const size_t before = cudacpu::testing::liveAllocations(0);
    SharedPtr<IAsyncSample> output;
    {
        auto input = frame(0);
        ASSERT_TRUE(push(*instance, input, output).isSuccess());
    }
    SharedPtr<ITaskFuture> future = output->getTaskFuture();
    output.reset();
    // Input buffer, intermediate block and output block are held by the pending future.
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), before + 3);
    EXPECT_EQ(future->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(asCudaStream(m_queue));
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), before);
}

TEST_F(IntraTransformInstanceTest, AQueueWaitsForTheResourceUploadOfAnotherQueue)
{
    m_probe->uploads = true;
    auto instance = makeInstance();
    auto uploadQueue = makeQueue();
    auto otherQueue = makeQueue();
    cudacpu::testing::pauseStream(asCudaStream(uploadQueue));

    SharedPtr<IAsyncSample> uploaded;
    ASSERT_TRUE(push(*instance, frame(0), uploaded, uploadQueue.get()).isSuccess());
    m_probe->uploads = false;
    SharedPtr<IAsyncSample> later;
    ASSERT_TRUE(push(*instance, frame(1), later, otherQueue.get()).isSuccess());
    auto laterFuture = later->getTaskFuture();
    auto uploadFuture = uploaded->getTaskFuture();

    // The other queue is ordered after the paused upload.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(laterFuture->getStatus(), TaskStatus::Queued);
    EXPECT_EQ(uploadFuture->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(asCudaStream(uploadQueue));
    EXPECT_EQ(laterFuture->wait(), TaskStatus::Done);
    EXPECT_EQ(uploadFuture->wait(), TaskStatus::Done);
}

TEST_F(IntraTransformInstanceTest, WithoutAnUploadAnotherQueueDoesNotWait)
{
    auto instance = makeInstance();
    auto pausedQueue = makeQueue();
    auto otherQueue = makeQueue();
    cudacpu::testing::pauseStream(asCudaStream(pausedQueue));
    SharedPtr<IAsyncSample> first;
    ASSERT_TRUE(push(*instance, frame(0), first, pausedQueue.get()).isSuccess());
    SharedPtr<IAsyncSample> second;
    ASSERT_TRUE(push(*instance, frame(1), second, otherQueue.get()).isSuccess());
    // Polled rather than waited on: a wait would release the frame's blocks, and freeing device
    // memory waits for the paused stream.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (second->getTaskFuture()->getStatus() != TaskStatus::Done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(second->getTaskFuture()->getStatus(), TaskStatus::Done);
    EXPECT_EQ(first->getTaskFuture()->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(asCudaStream(pausedQueue));
}
#endif

TEST_F(IntraTransformInstanceTest, RequiredSizeFollowsTheDescriptorTag)
{
    namespace Meta = QuorImageSdk::Metadata;
    // A QUORCORE frame is 1/64 of the renderer's output; its pitch is never read.
    m_probe->outputSize = 64 * 10 + 63;
    auto core = makeInstance(Meta::createMetaElement(Meta::metaTagQuorCorePictureTrackDescriptor()));
    SharedPtr<IAsyncSample> output;
    auto noPitch = Meta::createMetaElement(Meta::metaTagQuorCoreFrameCaptureSet());
    EXPECT_EQ(push(*core, makeSample(0, noPitch, deviceBlock(*m_allocator, 9)), output).getCode(), 6);
    EXPECT_TRUE(push(*core, makeSample(0, noPitch, deviceBlock(*m_allocator, 10)), output).isSuccess());

    try {
        makeInstance(Meta::createMetaElement(Meta::metaTagUncompressedFrameCaptureSet()));
        ADD_FAILURE() << "an instance was made for a frame capture set";
    } catch (const Result& refused) {
        EXPECT_EQ(refused, Result(7, "TransformInstance: Invalid Metadata tag."));
    }
    EXPECT_EQ(m_probe->destroyed, 1) << "the refused instance's renderer is destroyed with it";
}

TEST_F(IntraTransformInstanceTest, InterfaceAnswers)
{
    auto instance = makeInstance();
    EXPECT_EQ(instance->getInterfaceId(), QuorImageSdk::Types::UUID("facca5d7-c495-4822-a90a-5be557b6c00d"));
    EXPECT_EQ(instance->getProcessingPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    EXPECT_EQ(instance->getInputPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    EXPECT_EQ(instance->getOutputPlatformId(), QuorImageSdk::Platform::cudaPlatformId());
    EXPECT_EQ(instance->getHash(), 77u);
    EXPECT_EQ(instance->getInputCount(), 1u);
    EXPECT_EQ(instance->getInputAccessPolicy(0), 1);
    EXPECT_EQ(instance->getAccessPolicy(), 1);
    try {
        instance->getInputAccessPolicy(1);
        ADD_FAILURE() << "index 1 accepted";
    } catch (const Result& refused) {
        EXPECT_EQ(refused, Result(4, "Index out of bounds"));
    }
    EXPECT_EQ(instance->setInputAccessPolicy(0), Result(1, "Transform does not allow changing InputAccessPolicy."));
    EXPECT_EQ(instance->getOutputBufferSize(), m_probe->outputSize);
    EXPECT_EQ(instance->getExtraBufferSize(), 3u);
    EXPECT_FALSE(instance->isStreaming());
    EXPECT_EQ(instance->getExpectedPosition(), 0);
    EXPECT_EQ(instance->getDirection(), 0);

    SharedPtr<IReferencedSamplesIterator> samples;
    ASSERT_TRUE(instance->getReferencedSamples(12, 1, samples).isSuccess());
    int64_t position = -5;
    EXPECT_TRUE(samples->isEmpty());
    EXPECT_FALSE(samples->next(position));

    SharedPtr<IAsyncSample> output;
    ASSERT_TRUE(push(*instance, frame(0), output).isSuccess());
    SharedPtr<ITaskFuture> future = output->getTaskFuture();
    EXPECT_EQ(instance->releasePrechargeFuture(future),
              Result(10, "intra transform doesn't hold any precharge futures"));
    EXPECT_FALSE(future);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
