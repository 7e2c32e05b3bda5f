// The intra transform instance on a CUDA queue: the futures that keep a frame's memory alive, the
// ordering of queues after a resource upload and the CUDA platform it reports.
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdkTransforms/Common/MemoryAllocatorWrapper.h"
#include "TransformTestDoubles.h"

#include <chrono>
#include <future>
#include <thread>

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using QuorImageSdk::Platform::TaskStatus;
using QuorImageSdk::Transform::IReferencedSamplesIterator;

using IntraTransformInstanceTest = InstanceTest;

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

TEST_F(IntraTransformInstanceTest, AQueueWaitsForTheUploadsOfARenderRefusedOnAnotherQueue)
{
    // The refused render may have enqueued part of its uploads before it failed.
    m_probe->uploads = true;
    m_probe->renderThrows = true;
    auto instance = makeInstance();
    auto uploadQueue = makeQueue();
    auto otherQueue = makeQueue();
    cudacpu::testing::pauseStream(asCudaStream(uploadQueue));
    // Freeing device memory waits for the device: the refused frame's input and the output its
    // render allocated stay alive until the queue is resumed.
    const SharedPtr<IAsyncSample> refusedInput = frame(0);
    MemoryAllocatorWrapper keptBlocks(*m_allocator);
    SharedPtr<IAsyncSample> refused;
    ASSERT_FALSE(instance->push(refusedInput, uploadQueue.get(), keptBlocks, keptBlocks, refused).isSuccess());

    m_probe->uploads = false;
    m_probe->renderThrows = false;
    SharedPtr<IAsyncSample> later;
    ASSERT_TRUE(push(*instance, frame(1), later, otherQueue.get()).isSuccess());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(later->getTaskFuture()->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(asCudaStream(uploadQueue));
    EXPECT_EQ(later->getTaskFuture()->wait(), TaskStatus::Done);
}

TEST_F(IntraTransformInstanceTest, WhenTheQueueCannotWaitThePushWaitsForTheUploadAndSucceeds)
{
    m_probe->uploads = true;
    auto instance = makeInstance();
    auto uploadQueue = makeQueue();
    auto otherQueue = makeQueue();
    cudacpu::testing::pauseStream(asCudaStream(uploadQueue));
    SharedPtr<IAsyncSample> uploaded;
    ASSERT_TRUE(push(*instance, frame(0), uploaded, uploadQueue.get()).isSuccess());
    m_probe->uploads = false;

    const SharedPtr<IAsyncSample> input = frame(1);
    cudacpu::testing::failNextCall("cudaStreamWaitEvent", cudaErrorInvalidResourceHandle);
    SharedPtr<IAsyncSample> later;
    std::future<Result> pushed =
        std::async(std::launch::async, [&] { return push(*instance, input, later, otherQueue.get()); });
    EXPECT_EQ(pushed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the push renders only once the upload is done";
    cudacpu::testing::resumeStream(asCudaStream(uploadQueue));
    const Result result = pushed.get();
    ASSERT_TRUE(result.isSuccess()) << "the failed wait is not the frame's: " << result.getMessage();
    EXPECT_EQ(m_probe->renders, 2);
    EXPECT_EQ(later->getTaskFuture()->wait(), TaskStatus::Done);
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
