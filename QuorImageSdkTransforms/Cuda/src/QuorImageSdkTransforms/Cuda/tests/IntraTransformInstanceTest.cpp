// The intra transform instance on a CUDA queue: the futures that keep a frame's memory alive, the
// ordering of queues after a resource upload and the CUDA platform it reports.
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdkTransforms/Common/MemoryAllocatorWrapper.h"
#include "TransformTestDoubles.h"

#include <chrono>
#include <future>
#include <new>
#include <thread>

namespace QuorImageSdkTransforms::Common {
namespace {

using namespace TestSupport;
using QuorImageSdk::Platform::TaskStatus;
using QuorImageSdk::Transform::IReferencedSamplesIterator;

using IntraTransformInstanceTest = InstanceTest;

#if defined(CUDACPU_STANDIN)
// A CUDA queue on a stream the test owns, built in storage the test owns: a queue made after
// another one was destroyed can take its address.
class StreamQueue final : public QuorImageSdkTransforms::Cuda::ICudaCommandQueueProvider {
public:
    // The queue does not own its stream: the test creates it, and destroys it only after the queue
    // is gone.
    explicit StreamQueue(cudaStream_t stream)
        : m_stream(stream)
    {
    }
    ~StreamQueue() = default;
    // Nothing is freed here, because the test ends each queue by calling its destructor in place
    // on storage it owns.
    void destroy() override {}
    const QuorImageSdk::Types::UUID& getInterfaceId() const override { return interfaceId(); }
    const QuorImageSdk::Types::UUID& getPlatformId() const override { return QuorImageSdk::Platform::cudaPlatformId(); }
    cudaStream_t getStream() const override { return m_stream; }
    int getDeviceIndex() const override { return 0; }

private:
    cudaStream_t m_stream;
};

// A queue destroyed while its upload is still pending is followed by a new queue at the same
// address; the instance must not take the newcomer for the old queue and skip the wait for that
// upload.
TEST_F(IntraTransformInstanceTest, ANewQueueAtTheAddressOfADestroyedUploadingQueueWaitsForItsUpload)
{
    m_probe->uploads = true;
    auto instance = makeInstance();
    cudaStream_t uploading = nullptr;
    cudaStream_t later = nullptr;
    ASSERT_EQ(cudaStreamCreate(&uploading), cudaSuccess);
    ASSERT_EQ(cudaStreamCreate(&later), cudaSuccess);
    const SharedPtr<IAsyncSample> firstInput = frame(0);
    const SharedPtr<IAsyncSample> laterInput = frame(1);
    // Both queues are built in this buffer, so the second is certain to reuse the first one's
    // address, as the assertion below confirms.
    alignas(StreamQueue) unsigned char storage[sizeof(StreamQueue)];
    // Pausing before the push keeps the upload queued on the stream after the first queue is
    // destroyed.
    cudacpu::testing::pauseStream(uploading);

    StreamQueue* first = new (storage) StreamQueue(uploading);
    SharedPtr<IAsyncSample> uploaded;
    ASSERT_TRUE(push(*instance, firstInput, uploaded, first).isSuccess());
    first->~StreamQueue();
    // The upload is still queued on the stream of the destroyed queue.
    StreamQueue* second = new (storage) StreamQueue(later);
    ASSERT_EQ(static_cast<void*>(first), static_cast<void*>(second));
    m_probe->uploads = false;
    SharedPtr<IAsyncSample> output;
    ASSERT_TRUE(push(*instance, laterInput, output, second).isSuccess());
    EXPECT_TRUE(heldBackOnceSettled(later)) << "the new queue is ordered after the upload";

    // Resuming lets the upload finish, and both frames complete; the second queue is destroyed
    // before either stream.
    cudacpu::testing::resumeStream(uploading);
    EXPECT_EQ(output->getTaskFuture()->wait(), TaskStatus::Done);
    EXPECT_EQ(uploaded->getTaskFuture()->wait(), TaskStatus::Done);
    second->~StreamQueue();
    EXPECT_EQ(cudaStreamDestroy(uploading), cudaSuccess);
    EXPECT_EQ(cudaStreamDestroy(later), cudaSuccess);
}

// The render throws after enqueuing an upload, and the event meant to order later frames after it
// cannot be created, so the push has to wait on the host for the queue before it reports the
// render's own failure.
TEST_F(IntraTransformInstanceTest, ARefusedRenderWhoseQueueHasNoFutureWaitsForTheQueueAndReportsTheRenderFailure)
{
    m_probe->uploads = true;
    m_probe->renderThrows = true;
    auto instance = makeInstance();
    auto uploadQueue = makeQueue();
    auto otherQueue = makeQueue();
    const SharedPtr<IAsyncSample> refusedInput = frame(0);
    // Freeing device memory waits for the device: the refused frame's blocks stay alive until
    // the queue is resumed.
    MemoryAllocatorWrapper keptBlocks(*m_allocator);
    const SharedPtr<IMemoryBlock> table = deviceBlock(*m_allocator, 16);
    cudacpu::testing::pauseStream(asCudaStream(uploadQueue));
    // Stands for an upload the render enqueued before it failed.
    ASSERT_EQ(cudaMemsetAsync(table->data(), 0, 16, asCudaStream(uploadQueue)), cudaSuccess);
    // The frame's future is made before the render; the one that would order later frames after
    // the failed render cannot be.
    cudacpu::testing::failCall("cudaEventCreateWithFlags", 2, cudaErrorMemoryAllocation);
    // The push runs on another thread because it blocks until the paused queue resumes.
    std::future<Result> pushed = std::async(std::launch::async, [&] {
        SharedPtr<IAsyncSample> refused;
        return instance->push(refusedInput, uploadQueue.get(), keptBlocks, keptBlocks, refused);
    });
    // The loop keeps polling until the host wait is actually held back, and fails if the push
    // returned first, that is, before its queue ran the upload.
    while (!cudacpu::testing::hostWaitHeldBack()) {
        ASSERT_NE(pushed.wait_for(std::chrono::seconds(0)), std::future_status::ready)
            << "the push returned before its queue ran its uploads";
        std::this_thread::yield();
    }
    cudacpu::testing::resumeStream(asCudaStream(uploadQueue));
    // The reported failure is the render's, not the event creation's.
    EXPECT_EQ(pushed.get(), Result(1, "std::exception 'render failed' occurred"));

    m_probe->uploads = false;
    m_probe->renderThrows = false;
    SharedPtr<IAsyncSample> later;
    // Once the queue has drained, a later frame on another queue completes normally.
    ASSERT_TRUE(push(*instance, frame(1), later, otherQueue.get()).isSuccess());
    EXPECT_EQ(later->getTaskFuture()->wait(), TaskStatus::Done);
}

// The future alone must keep the input, intermediate and output blocks alive after the caller
// drops both the input and the output sample.
TEST_F(IntraTransformInstanceTest, FrameMemoryStaysAliveUntilTheOutputFutureCompletes)
{
    m_probe->intermediateSize = 32;
    auto instance = makeInstance();
    // With the stream paused, the frame's work stays queued while the live allocations are
    // counted.
    cudacpu::testing::pauseStream(asCudaStream(m_queue));
    const size_t before = cudacpu::testing::liveAllocations(0);
    SharedPtr<IAsyncSample> output;
    {
        // Leaving this scope drops the test's own hold on the input.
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
    // Once the future is done, the three blocks are released and the count is back where it
    // started.
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), before);
}

// An upload on one queue must be waited for by frames pushed on any other queue.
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

    // Both futures stay queued while the upload's stream is paused, and resuming it lets both
    // finish.
    EXPECT_TRUE(heldBackOnceSettled(asCudaStream(otherQueue))) << "the other queue is ordered after the paused upload";
    EXPECT_EQ(laterFuture->getStatus(), TaskStatus::Queued);
    EXPECT_EQ(uploadFuture->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(asCudaStream(uploadQueue));
    EXPECT_EQ(laterFuture->wait(), TaskStatus::Done);
    EXPECT_EQ(uploadFuture->wait(), TaskStatus::Done);
}

// Even a push that failed leaves its partial uploads in effect, so a frame on another queue is
// still ordered after them.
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
    // The render throws, so the push fails, yet the uploads it had enqueued stay pending on the
    // paused stream.
    ASSERT_FALSE(instance->push(refusedInput, uploadQueue.get(), keptBlocks, keptBlocks, refused).isSuccess());

    m_probe->uploads = false;
    m_probe->renderThrows = false;
    SharedPtr<IAsyncSample> later;
    ASSERT_TRUE(push(*instance, frame(1), later, otherQueue.get()).isSuccess());
    EXPECT_TRUE(heldBackOnceSettled(asCudaStream(otherQueue)));
    EXPECT_EQ(later->getTaskFuture()->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(asCudaStream(uploadQueue));
    EXPECT_EQ(later->getTaskFuture()->wait(), TaskStatus::Done);
}

// When the other queue cannot be made to wait on the upload's event, the push waits on the host
// instead and then renders, so the failed wait is never reported as the frame's failure.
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
    EXPECT_TRUE(blockedOnPausedWork(pushed)) << "the push renders only once the upload is done";
    cudacpu::testing::resumeStream(asCudaStream(uploadQueue));
    const Result result = pushed.get();
    ASSERT_TRUE(result.isSuccess()) << "the failed wait is not the frame's: " << result.getMessage();
    // Two renders, one for each pushed frame: the waiting push still renders once.
    EXPECT_EQ(m_probe->renders, 2);
    EXPECT_EQ(later->getTaskFuture()->wait(), TaskStatus::Done);
}

// A frame that uploads nothing creates no ordering, so the other queue finishes while the paused
// one is still queued.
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
    EXPECT_FALSE(heldBackOnceSettled(asCudaStream(otherQueue)));
    EXPECT_EQ(second->getTaskFuture()->getStatus(), TaskStatus::Done);
    EXPECT_EQ(first->getTaskFuture()->getStatus(), TaskStatus::Queued);
    // The stream is resumed before the test ends, so its queued work and the blocks it holds can
    // finish during teardown.
    cudacpu::testing::resumeStream(asCudaStream(pausedQueue));
}
#endif

// Checks the fixed answers of the instance: CUDA for every platform, a single input, and refusals
// that carry their result codes.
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
    // An index past the single input is refused by throwing a Result with code 4, not by returning
    // one.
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
    // No samples are referenced, so the iterator is empty and next reports nothing.
    ASSERT_TRUE(instance->getReferencedSamples(12, 1, samples).isSuccess());
    int64_t position = -5;
    EXPECT_TRUE(samples->isEmpty());
    EXPECT_FALSE(samples->next(position));

    SharedPtr<IAsyncSample> output;
    ASSERT_TRUE(push(*instance, frame(0), output).isSuccess());
    SharedPtr<ITaskFuture> future = output->getTaskFuture();
    // No precharge futures are held, so the call returns code 10 and also clears the future it was
    // given.
    EXPECT_EQ(instance->releasePrechargeFuture(future),
              Result(10, "intra transform doesn't hold any precharge futures"));
    EXPECT_FALSE(future);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
