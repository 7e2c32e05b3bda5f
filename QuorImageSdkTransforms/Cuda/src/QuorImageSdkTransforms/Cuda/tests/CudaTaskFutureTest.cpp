// Event futures, keep-alive proxies and the platform tools of a frame push.
#include "QuorImageSdkTransforms/Cuda/CudaTaskFuture.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaMemoryAllocator.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/ProxyStorageCudaTaskFuture.h"
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Platform::TaskStatus;
using Storage = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;
using TestSupport::currentDevice;

// Builds a queue on the given device through a CudaComputeDevice that is dropped on return, so the
// returned queue is all the caller holds; a failed creation is marked as a test failure and yields
// an empty pointer.
SharedPtr<ICommandQueueProvider> makeQueue(int device)
{
    SharedPtr<ICommandQueueProvider> queue;
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> gpu(new CudaComputeDevice(device));
    const Result created = gpu->createCommandQueueProvider(queue);
    EXPECT_TRUE(created.isSuccess()) << created.getMessage();
    return queue;
}

#if defined(CUDACPU_STANDIN)
// Reaches the stream under a queue so the cudacpu testing hooks can pause and resume it; the queue
// must be a CUDA command queue provider.
cudaStream_t streamOf(const SharedPtr<ICommandQueueProvider>& queue)
{
    return asCudaCommandQueueProvider(queue.get())->getStream();
}
#endif

// Expects body to throw a Result with code and message.
template <typename Body>
void expectThrownResult(Body&& body, int32_t code, const char* message)
{
    // Only a thrown Result is caught and checked; any other exception escapes to the test
    // framework, and a body that returns normally is recorded as a failure.
    try {
        body();
        ADD_FAILURE() << "no exception";
    } catch (const Result& thrown) {
        EXPECT_EQ(thrown.getCode(), code);
        EXPECT_STREQ(thrown.getMessage(), message);
    }
}

class CudaTaskFutureTest : public GpuTest {
protected:
    // Each test gets its own tools object, built along with the fixture.
    TransformPlatformToolsCuda m_tools;
};

class CudaTaskFutureOnTwoDevices : public TestSupport::TwoDeviceTest {
protected:
    TransformPlatformToolsCuda m_tools;
};

TEST_F(CudaTaskFutureTest, ToolsReportTheCudaPlatformAndSupport)
{
    EXPECT_EQ(m_tools.getPlatformId(), &QuorImageSdk::Platform::cudaPlatformId());
    EXPECT_TRUE(m_tools.isSupported());
#if defined(CUDACPU_STANDIN)
    // With zero devices the tools must answer that CUDA is unsupported, and the error from asking
    // the runtime must not remain as the thread's last error.
    cudacpu::testing::setDeviceCount(0);
    EXPECT_FALSE(m_tools.isSupported());
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "answered, so not left on the thread";
#endif
}

#if defined(CUDACPU_STANDIN)
TEST_F(CudaTaskFutureTest, ASampleFutureIsQueuedUntilItsStreamPassesTheRecordPoint)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    // The stream is paused before the future is made, so its event is never reached; the status
    // stays Queued and getResult still succeeds, since queued is not a failure.
    cudacpu::testing::pauseStream(streamOf(queue));
    SharedPtr<ITaskFuture> future = m_tools.createSampleFuture(queue.get());
    ASSERT_NE(asCudaTaskFuture(future.get()), nullptr);
    EXPECT_EQ(future->getInterfaceId(), QuorImageSdk::Types::UUID("cf23a826-29a8-4611-bd48-6a31cea5fc0c"));
    EXPECT_EQ(future->getStatus(), TaskStatus::Queued);
    EXPECT_TRUE(future->getResult().isSuccess());
    // Once the stream resumes, wait blocks until the recorded point passes and returns Done.
    cudacpu::testing::resumeStream(streamOf(queue));
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    EXPECT_EQ(future->getStatus(), TaskStatus::Done);
    EXPECT_TRUE(future->getResult().isSuccess());
}

TEST_F(CudaTaskFutureTest, AFailingEventReportsFailedAndTheRuntimesLastError)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    SharedPtr<ITaskFuture> future = m_tools.createSampleFuture(queue.get());
    // Each status check queries the event again, so a failure is injected before every call that
    // should see one: getStatus, getResult, then wait through cudaEventSynchronize.
    cudacpu::testing::failNextCall("cudaEventQuery", cudaErrorInvalidResourceHandle);
    EXPECT_EQ(future->getStatus(), TaskStatus::Failed);
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
    cudacpu::testing::failNextCall("cudaEventQuery", cudaErrorInvalidResourceHandle);
    const Result failed = future->getResult();
    // getResult turns the runtime error into code 1, with the error's name in the message.
    EXPECT_EQ(failed.getCode(), 1);
    EXPECT_STREQ(failed.getMessage(), "Cuda Error: cudaErrorInvalidResourceHandle");
    cudacpu::testing::failNextCall("cudaEventSynchronize", cudaErrorInvalidResourceHandle);
    EXPECT_EQ(future->wait(), TaskStatus::Failed);
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
}

TEST_F(CudaTaskFutureTest, AFailedReleaseOfAnEventOrAStreamIsLoggedAndNotLeftOnTheThread)
{
    // Each case fails one release call; the future is dropped before its queue, so its event is
    // destroyed, then the stream, and only the failed release logs.
    const struct {
        const char* function;
        const char* line;
    } cases[] = {
        {"cudaEventDestroy", "[QUOR Image SDK]Error destroying cuda event: cudaErrorInvalidValue"},
        {"cudaStreamDestroy", "[QUOR Image SDK]Error destroying cuda stream: cudaErrorInvalidValue"},
    };
    for (const auto& c : cases) {
        TestSupport::CapturingLogger logger;
        SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
        SharedPtr<ITaskFuture> future = m_tools.createSampleFuture(queue.get());
        cudacpu::testing::failNextCall(c.function, cudaErrorInvalidValue);
        future.reset();
        queue.reset();
        EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << c.function;
        const auto lines = logger.lines();
        // Exactly one logged line is expected, at level 2, naming the error, and the error is
        // cleared from the thread.
        ASSERT_EQ(lines.size(), 1u) << c.function;
        EXPECT_EQ(lines[0].level, 2);
        EXPECT_EQ(lines[0].text, c.line);
    }
}

TEST_F(CudaTaskFutureTest, SampleFuturesThatCannotBeMadeOrRecordedAreThrown)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    // Unlike waitForFuture and synchronize, createSampleFuture reports failure by throwing a
    // Result, both when the event cannot be created and when it cannot be recorded.
    cudacpu::testing::failNextCall("cudaEventCreateWithFlags", cudaErrorMemoryAllocation);
    expectThrownResult([&] { m_tools.createSampleFuture(queue.get()); }, 1,
                       "Error creating cuda event: cudaErrorMemoryAllocation");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
    cudacpu::testing::failNextCall("cudaEventRecord", cudaErrorInvalidResourceHandle);
    expectThrownResult([&] { m_tools.createSampleFuture(queue.get()); }, 1,
                       "Error recording cuda event: cudaErrorInvalidResourceHandle");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
}

TEST_F(CudaTaskFutureTest, AFailedWaitOnAnotherQueueIsCode1AndNotLeftOnTheThread)
{
    SharedPtr<ICommandQueueProvider> first = makeQueue(0);
    SharedPtr<ICommandQueueProvider> second = makeQueue(0);
    SharedPtr<ITaskFuture> earlier = m_tools.createSampleFuture(first.get());
    cudacpu::testing::failNextCall("cudaStreamWaitEvent", cudaErrorInvalidResourceHandle);
    // The failed GPU-side wait comes back as a returned Result with code 1, not as a throw.
    const Result failed = m_tools.waitForFuture(second.get(), earlier.get());
    EXPECT_EQ(failed.getCode(), 1);
    EXPECT_STREQ(failed.getMessage(), "cudaStreamWaitEvent failed: cudaErrorInvalidResourceHandle");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
}

TEST_F(CudaTaskFutureTest, SynchronizeWaitsOnTheHostForTheQueueAndReportsAFailureOnce)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    SharedPtr<ICommandQueueProvider> other = makeQueue(0);
    cudacpu::testing::pauseStream(streamOf(queue));
    SharedPtr<ITaskFuture> queued = m_tools.createSampleFuture(queue.get());
    // A queue with nothing paused returns at once, so synchronize waits only for the queue it is
    // given.
    EXPECT_TRUE(m_tools.synchronize(other.get()).isSuccess()) << "another queue is not waited for";
    // synchronize runs on another thread so this one can resume the stream; the loop spins until
    // the host wait is held back, so the resume cannot race ahead of it and the wait is really
    // shown to block.
    std::future<Result> synchronized = std::async(std::launch::async, [&] { return m_tools.synchronize(queue.get()); });
    while (!cudacpu::testing::hostWaitHeldBack()) {
        std::this_thread::yield();
    }
    cudacpu::testing::resumeStream(streamOf(queue));
    EXPECT_TRUE(synchronized.get().isSuccess());
    // After synchronize returns, a future recorded earlier on that queue is already Done.
    EXPECT_EQ(queued->getStatus(), TaskStatus::Done);

    // A failing cudaStreamSynchronize yields code 1 with the function named in the message.
    cudacpu::testing::failNextCall("cudaStreamSynchronize", cudaErrorInvalidResourceHandle);
    const Result failed = m_tools.synchronize(queue.get());
    EXPECT_EQ(failed.getCode(), 1);
    EXPECT_STREQ(failed.getMessage(), "cudaStreamSynchronize failed: cudaErrorInvalidResourceHandle");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
}

TEST_F(CudaTaskFutureOnTwoDevices, ASampleFutureOfAnotherDevicesQueueLeavesTheCurrentDevice)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(1);
    // Device 0 is made current while the queue lives on device 1; creating a future must leave
    // device 0 current, both on success and on the throwing path.
    ASSERT_CUDA_OK(cudaSetDevice(0));
    SharedPtr<ITaskFuture> future = m_tools.createSampleFuture(queue.get());
    EXPECT_EQ(currentDevice(), 0);
    EXPECT_EQ(future->wait(), TaskStatus::Done);

    cudacpu::testing::failNextCall("cudaEventCreateWithFlags", cudaErrorMemoryAllocation);
    EXPECT_THROW(m_tools.createSampleFuture(queue.get()), Result);
    EXPECT_EQ(currentDevice(), 0);
}

TEST_F(CudaTaskFutureTest, AQueueWaitsOnTheGpuForAFutureOfAnotherQueue)
{
    SharedPtr<ICommandQueueProvider> first = makeQueue(0);
    SharedPtr<ICommandQueueProvider> second = makeQueue(0);
    cudacpu::testing::pauseStream(streamOf(first));
    SharedPtr<ITaskFuture> earlier = m_tools.createSampleFuture(first.get());
    // The proxy, not the raw future, is handed to waitForFuture, which still accepts it as a CUDA
    // future.
    SharedPtr<ITaskFuture> proxy = m_tools.createProxyFuture(earlier, {});
    // waitForFuture returns while the first stream is still paused, so the wait is placed on the
    // second stream rather than on the host.
    ASSERT_TRUE(m_tools.waitForFuture(second.get(), proxy.get()).isSuccess());
    SharedPtr<ITaskFuture> later = m_tools.createSampleFuture(second.get());
    // The later future stays Queued because the second stream is held behind the paused first one
    // until that one resumes.
    EXPECT_TRUE(TestSupport::heldBackOnceSettled(streamOf(second)));
    EXPECT_EQ(later->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(streamOf(first));
    EXPECT_EQ(later->wait(), TaskStatus::Done);
    EXPECT_EQ(earlier->getStatus(), TaskStatus::Done);
}
#endif

TEST_F(CudaTaskFutureTest, WaitForFutureRefusesQueuesAndFuturesOfOtherKinds)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    SharedPtr<ITaskFuture> cudaFuture = m_tools.createSampleFuture(queue.get());
    TestSupport::ForeignQueue foreign;
    // A queue that is not a CUDA provider is refused with code 5 before the future is looked at.
    const Result foreignQueue = m_tools.waitForFuture(&foreign, cudaFuture.get());
    EXPECT_EQ(foreignQueue.getCode(), 5);
    EXPECT_STREQ(foreignQueue.getMessage(), "Command queue provider is not ICudaCommandQueueProvider.");

    // The platform's generic ProxyStorageTaskFuture wraps a CUDA future but is not itself a CUDA
    // future, so it is refused just like a null pointer.
    SharedPtr<ITaskFuture> plain(
        new QuorImageSdk::Platform::ProxyStorageTaskFuture(SharedPtr<ITaskFuture>(cudaFuture), {}));
    for (ITaskFuture* future : {static_cast<ITaskFuture*>(nullptr), plain.get()}) {
        const Result refused = m_tools.waitForFuture(queue.get(), future);
        EXPECT_EQ(refused.getCode(), 5);
        EXPECT_STREQ(refused.getMessage(), "TaskFuture is not ICudaTaskFuture.");
    }
    // On a foreign queue createSampleFuture and activateDevice throw, while synchronize returns
    // the Result.
    expectThrownResult([&] { m_tools.createSampleFuture(&foreign); }, 5,
                       "Invalid cuda queue provider in TransformPlatformToolsCuda::createSampleFuture");
    expectThrownResult([&] { m_tools.activateDevice(&foreign); }, 5,
                       "Invalid cuda queue provider in TransformPlatformToolsCuda::activateDevice");
    const Result foreignSynchronize = m_tools.synchronize(&foreign);
    EXPECT_EQ(foreignSynchronize.getCode(), 5);
    EXPECT_STREQ(foreignSynchronize.getMessage(), "Command queue provider is not ICudaCommandQueueProvider.");

    std::atomic<int> releases{0};
    Storage storage;
    storage.emplace_back(new TestSupport::ReleaseCounter(releases));
    QuorImageSdk::IInterfaceObject* const held = storage[0].get();
    // The refused createProxyFuture must leave the storage as it was: std::move only casts, so the
    // vector still holds the same object and nothing was released.
    expectThrownResult([&] { m_tools.createProxyFuture(plain, std::move(storage)); }, 5,
                       "createProxyFuture: not a ICudaTaskFuture");
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(storage[0].get(), held);
    EXPECT_EQ(releases, 0);
}

TEST_F(CudaTaskFutureTest, AProxyIsACudaFutureWithTheInnermostEvent)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    SharedPtr<ITaskFuture> inner = m_tools.createSampleFuture(queue.get());
    SharedPtr<ITaskFuture> proxy = m_tools.createProxyFuture(inner, {});
    SharedPtr<ITaskFuture> proxyOfProxy = m_tools.createProxyFuture(proxy, {});
    // Proxies, and proxies of proxies, report the innermost event, which is why waitForFuture and
    // wait work on them directly.
    const cudaEvent_t event = asCudaTaskFuture(inner.get())->getEvent();
    ASSERT_NE(asCudaTaskFuture(proxyOfProxy.get()), nullptr);
    EXPECT_EQ(asCudaTaskFuture(proxy.get())->getEvent(), event);
    EXPECT_EQ(asCudaTaskFuture(proxyOfProxy.get())->getEvent(), event);
    EXPECT_TRUE(m_tools.waitForFuture(queue.get(), proxyOfProxy.get()).isSuccess());
    EXPECT_EQ(proxyOfProxy->wait(), TaskStatus::Done);
    // Proxying an empty CUDA future yields an empty pointer rather than a proxy.
    EXPECT_FALSE(makeProxyStorageCudaTaskFuture(SharedPtr<ICudaTaskFuture>(), {}));
}

#if defined(CUDACPU_STANDIN)
TEST_F(CudaTaskFutureTest, AProxyKeepsItsObjectsUntilWaitedOnAndReleasesThemOnceForTwoWaiters)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    SharedPtr<IMemoryBlock> block;
    SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> allocator(new CudaMemoryAllocator(0));
    // The 1024-byte block is counted once allocated, so live includes it; it is then moved into
    // the proxy's storage, leaving the proxy as its only holder.
    ASSERT_TRUE(allocator->allocate(1024, block).isSuccess());
    const size_t live = cudacpu::testing::liveAllocations(0);

    cudacpu::testing::pauseStream(streamOf(queue));
    std::atomic<int> releases{0};
    Storage storage;
    storage.push_back(std::move(block));
    storage.emplace_back(new TestSupport::ReleaseCounter(releases));
    SharedPtr<ITaskFuture> proxy =
        m_tools.createProxyFuture(m_tools.createSampleFuture(queue.get()), std::move(storage));
    EXPECT_EQ(proxy->getStatus(), TaskStatus::Queued);

    // Two threads wait on the same proxy while the stream is paused; neither may release the
    // stored objects yet.
    auto waiter = [&proxy] { return proxy->wait(); };
    std::future<TaskStatus> first = std::async(std::launch::async, waiter);
    std::future<TaskStatus> second = std::async(std::launch::async, waiter);
    EXPECT_TRUE(TestSupport::blockedOnPausedWork(first));
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live);

    cudacpu::testing::resumeStream(streamOf(queue));
    EXPECT_EQ(first.get(), TaskStatus::Done);
    EXPECT_EQ(second.get(), TaskStatus::Done);
    // After both waits return Done, the counter went up once and the block's allocation is gone,
    // so the release runs once across two waiters, and a third wait releases nothing more.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live - 1);
    EXPECT_EQ(proxy->wait(), TaskStatus::Done);
    EXPECT_EQ(releases, 1);
}

TEST_F(CudaTaskFutureTest, DestroyingAnUnwaitedProxyWaitsForItsWorkFirst)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(0);
    cudacpu::testing::pauseStream(streamOf(queue));
    std::atomic<int> releases{0};
    Storage storage;
    storage.emplace_back(new TestSupport::ReleaseCounter(releases));
    SharedPtr<ITaskFuture> proxy =
        m_tools.createProxyFuture(m_tools.createSampleFuture(queue.get()), std::move(storage));

    // Dropping the last reference to an unwaited proxy runs on another thread because it blocks
    // until the paused work is done; the objects are released only after the stream resumes.
    std::future<void> destroyed = std::async(std::launch::async, [&proxy] { proxy.reset(); });
    EXPECT_TRUE(TestSupport::blockedOnPausedWork(destroyed));
    EXPECT_EQ(releases, 0);
    cudacpu::testing::resumeStream(streamOf(queue));
    destroyed.get();
    EXPECT_EQ(releases, 1);
}
#endif

TEST_F(CudaTaskFutureOnTwoDevices, ActivateDeviceLeavesTheThreadOnTheQueuesDevice)
{
    SharedPtr<ICommandQueueProvider> queue = makeQueue(1);
    ASSERT_CUDA_OK(cudaSetDevice(0));
    // activateDevice switches the calling thread to the queue's device and leaves it there.
    m_tools.activateDevice(queue.get());
    EXPECT_EQ(currentDevice(), 1);
#if defined(CUDACPU_STANDIN)
    // Already current: no switch is made, so a failing one is never seen.
    cudacpu::testing::failNextCall("cudaSetDevice", cudaErrorInvalidValue);
    EXPECT_NO_THROW(m_tools.activateDevice(queue.get()));
    // The injected failure is still pending, so this own cudaSetDevice consumes it, which shows
    // activateDevice made no call.
    EXPECT_EQ(cudaSetDevice(0), cudaErrorInvalidValue);

    ASSERT_CUDA_OK(cudaSetDevice(0));
    cudacpu::testing::failNextCall("cudaSetDevice", cudaErrorInvalidValue);
    // From device 0 a switch is needed, so the failed cudaSetDevice is thrown as code 1.
    expectThrownResult([&] { m_tools.activateDevice(queue.get()); }, 1,
                       "cuda error setting device: cudaErrorInvalidValue");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
    // A failing cudaGetDevice is thrown as well, so activateDevice reads the current device before
    // deciding whether to switch.
    cudacpu::testing::failNextCall("cudaGetDevice", cudaErrorInvalidValue);
    expectThrownResult([&] { m_tools.activateDevice(queue.get()); }, 1,
                       "cuda error getting device: cudaErrorInvalidValue");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
#endif
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
