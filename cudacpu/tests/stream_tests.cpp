// Stream order, events, waits across streams and the legacy default stream, observed through
// paused streams.
#include <chrono>
#include <fstream>
#include <future>
#include <malloc.h>
#include <thread>
#include <unistd.h>

#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

class StreamTest : public GpuTest {};

// Pausing before anything is queued makes the not-ready results certain rather than
// timing-dependent. The memset and the record stay pending, so both the stream and the event
// report cudaErrorNotReady until resumeStream lets them run.
TEST_F(StreamTest, PausedStreamIsNotReadyUntilResumed)
{
    cudaStream_t s;
    ASSERT_CUDA_OK(cudaStreamCreate(&s));
    cudaEvent_t done;
    ASSERT_CUDA_OK(cudaEventCreateWithFlags(&done, cudaEventDisableTiming));
    EXPECT_EQ(cudaSuccess, cudaEventQuery(done)) << "an event never recorded counts as reached";
    DeviceBuffer<float> buf(16);
    cudacpu::testing::pauseStream(s);
    ASSERT_CUDA_OK(cudaMemsetAsync(buf.get(), 0, buf.bytes(), s));
    ASSERT_CUDA_OK(cudaEventRecord(done, s));
    EXPECT_EQ(cudaErrorNotReady, cudaStreamQuery(s));
    EXPECT_EQ(cudaErrorNotReady, cudaEventQuery(done));
    EXPECT_EQ(cudaSuccess, cudaGetLastError()) << "not ready is not an error";
    cudacpu::testing::resumeStream(s);
    // Blocks the host until the stream reaches the record. From then on, both the event and the
    // stream report success.
    ASSERT_CUDA_OK(cudaEventSynchronize(done));
    EXPECT_EQ(cudaSuccess, cudaEventQuery(done));
    EXPECT_EQ(cudaSuccess, cudaStreamQuery(s));
    EXPECT_CUDA_OK(cudaEventDestroy(done));
    EXPECT_CUDA_OK(cudaStreamDestroy(s));
}

// A long copy on one stream holds up no other stream: an event recorded on an idle stream, and a
// launch and a record on another, complete while it runs, as a GPU's copy engines run beside its
// multiprocessors. A copy that holds them up ends before them every time; one that does not may
// still end first on a busy machine, so each is given a few tries.
TEST_F(StreamTest, ALongCopyHoldsUpNoOtherStream)
{
    // 256 MiB (268,435,456 bytes) is large enough for the device-to-device copy to still be
    // running while the other two streams do their short pieces of work.
    constexpr std::size_t kBytes = std::size_t{256} << 20;
    constexpr int kTries = 3;
    DeviceBuffer<unsigned char> from(kBytes), to(kBytes);
    cudaStream_t copying, launching, idle;
    // All three streams are non-blocking, so none of them takes an implicit order from the legacy
    // default stream.
    for (cudaStream_t* s : {&copying, &launching, &idle})
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(s, cudaStreamNonBlocking));
    cudaEvent_t onIdle, afterLaunch;
    ASSERT_CUDA_OK(cudaEventCreate(&onIdle));
    ASSERT_CUDA_OK(cudaEventCreate(&afterLaunch));
    // An 8 x 8 image of ones, scaled in place once per try.
    DeviceBuffer<float> pixels(std::vector<float>(64, 1.0f));
    bool recordBeforeCopy = false, launchBeforeCopy = false;
    float expected = 1.0f;
    // At most kTries = 3 tries. The loop stops as soon as both observations have been seen, each
    // on any try.
    for (int t = 0; t < kTries && !(recordBeforeCopy && launchBeforeCopy); ++t) {
        ASSERT_CUDA_OK(cudaMemcpyAsync(to.get(), from.get(), kBytes, cudaMemcpyDeviceToDevice, copying));
        ASSERT_CUDA_OK(cudaEventRecord(onIdle, idle));
        ASSERT_CUDA_OK(cudaEventSynchronize(onIdle));
        // The record on the idle stream has been reached. If the copy is still not ready, the
        // record did not wait for it. The |= keeps a success from an earlier try.
        recordBeforeCopy |= cudaStreamQuery(copying) == cudaErrorNotReady;
        ASSERT_CUDA_OK(testkernels::scalePixels(pixels.get(), pixels.get(), 8, 8, 2.0f, 1.0f, launching));
        // Tracks the in-place v * 2 + 1 of each launch: 3 after one try, 7 after two, 15 after
        // three. The value depends on how many tries ran, so it is kept in the loop.
        expected = expected * 2.0f + 1.0f;
        ASSERT_CUDA_OK(cudaEventRecord(afterLaunch, launching));
        ASSERT_CUDA_OK(cudaEventSynchronize(afterLaunch));
        launchBeforeCopy |= cudaStreamQuery(copying) == cudaErrorNotReady;
        // Lets the copy finish before the next try, so each try starts with the copying stream
        // idle.
        ASSERT_CUDA_OK(cudaStreamSynchronize(copying));
    }
    EXPECT_TRUE(recordBeforeCopy) << "the record on an idle stream waited for the copy";
    EXPECT_TRUE(launchBeforeCopy) << "the launch on another stream waited for the copy";
    // Every pixel must equal the chained value. This shows each launch ran exactly once and in
    // order.
    EXPECT_EQ(std::vector<float>(64, expected), pixels.download());
    for (cudaEvent_t e : {onIdle, afterLaunch})
        EXPECT_CUDA_OK(cudaEventDestroy(e));
    for (cudaStream_t s : {copying, launching, idle})
        EXPECT_CUDA_OK(cudaStreamDestroy(s));
}

TEST_F(StreamTest, WorkRunsInStreamOrderAndWaitsAcrossStreams)
{
    // n = 256 * 64 = 16384 pixels.
    const int width = 256, height = 64, n = width * height;
    std::vector<float> ones(n, 1.0f);
    DeviceBuffer<float> a(ones), b(n), c(n);
    cudaStream_t producer, consumer;
    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&producer, cudaStreamNonBlocking));
    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&consumer, cudaStreamNonBlocking));
    cudaEvent_t produced;
    ASSERT_CUDA_OK(cudaEventCreate(&produced));

    cudacpu::testing::pauseStream(producer);
    // producer: b = a * 2 + 1, then b = b * 3; consumer waits for both, then c = b + 1.
    ASSERT_CUDA_OK(testkernels::scalePixels(a.get(), b.get(), width, height, 2.0f, 1.0f, producer));
    ASSERT_CUDA_OK(testkernels::scalePixels(b.get(), b.get(), width, height, 3.0f, 0.0f, producer));
    ASSERT_CUDA_OK(cudaEventRecord(produced, producer));
    // The wait is on the event as recorded here, after both producer launches. The consumer's
    // launch therefore sees the finished b.
    ASSERT_CUDA_OK(cudaStreamWaitEvent(consumer, produced, 0));
    ASSERT_CUDA_OK(testkernels::scalePixels(b.get(), c.get(), width, height, 1.0f, 1.0f, consumer));
    EXPECT_TRUE(TestSupport::heldBackOnceSettled(consumer)) << "the consumer must wait for the paused producer";
    cudacpu::testing::resumeStream(producer);
    ASSERT_CUDA_OK(cudaStreamSynchronize(consumer));
    // Traced: a = 1, then b = 1 * 2 + 1 = 3, then b = 3 * 3 + 0 = 9, then c = 9 * 1 + 1 = 10.
    EXPECT_EQ(std::vector<float>(n, 10.0f), c.download());

    float ms = -1.0f;
    // produced was created with timing enabled, so comparing it with itself is accepted and gives
    // 0 ms.
    EXPECT_CUDA_OK(cudaEventElapsedTime(&ms, produced, produced));
    EXPECT_EQ(0.0f, ms);
    EXPECT_CUDA_OK(cudaEventDestroy(produced));
    EXPECT_CUDA_OK(cudaStreamDestroy(producer));
    EXPECT_CUDA_OK(cudaStreamDestroy(consumer));
}

TEST_F(StreamTest, LegacyDefaultStreamOrdersWithBlockingStreamsOnly)
{
    cudaStream_t blocking, nonBlocking;
    ASSERT_CUDA_OK(cudaStreamCreate(&blocking));
    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&nonBlocking, cudaStreamNonBlocking));
    DeviceBuffer<int> buf(4);

    cudacpu::testing::pauseStream(blocking);
    // cudaMemsetAsync fills bytes, so fill value 2 reads back as the int 0x02020202.
    ASSERT_CUDA_OK(cudaMemsetAsync(buf.get(), 1, buf.bytes(), blocking));
    ASSERT_CUDA_OK(cudaMemsetAsync(buf.get(), 2, buf.bytes(), 0));
    ASSERT_CUDA_OK(cudaMemsetAsync(buf.get(), 3, buf.bytes(), nonBlocking));
    // The non-blocking stream finishes its memset of 3 while both the paused stream and the legacy
    // stream are still pending. It does not wait for either.
    ASSERT_CUDA_OK(cudaStreamSynchronize(nonBlocking));
    EXPECT_EQ(cudaErrorNotReady, cudaStreamQuery(0)) << "the legacy stream waits for the blocking stream";
    cudacpu::testing::resumeStream(blocking);
    ASSERT_CUDA_OK(cudaStreamSynchronize(0));
    // After resume, the blocking stream writes 1s, then the legacy stream writes 2s over them. The
    // earlier 3s are overwritten too, so only 2s remain.
    EXPECT_EQ(std::vector<int>(4, 0x02020202), buf.download());
    EXPECT_CUDA_OK(cudaStreamDestroy(blocking));
    EXPECT_CUDA_OK(cudaStreamDestroy(nonBlocking));
}

TEST_F(StreamTest, WorkHeldBackByAPausedStreamIsSeenWithoutWaiting)
{
    cudaStream_t producer, relay, consumer, idle;
    for (cudaStream_t* s : {&producer, &relay, &consumer, &idle})
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(s, cudaStreamNonBlocking));
    cudaEvent_t produced, relayed;
    ASSERT_CUDA_OK(cudaEventCreateWithFlags(&produced, cudaEventDisableTiming));
    ASSERT_CUDA_OK(cudaEventCreateWithFlags(&relayed, cudaEventDisableTiming));
    DeviceBuffer<int> buf(4);

    cudacpu::testing::pauseStream(producer);
    EXPECT_FALSE(cudacpu::testing::heldBack(producer)) << "a paused stream without work holds nothing back";
    ASSERT_CUDA_OK(cudaMemsetAsync(buf.get(), 1, buf.bytes(), producer));
    ASSERT_CUDA_OK(cudaEventRecord(produced, producer));
    ASSERT_CUDA_OK(cudaStreamWaitEvent(relay, produced, 0));
    ASSERT_CUDA_OK(cudaEventRecord(relayed, relay));
    ASSERT_CUDA_OK(cudaStreamWaitEvent(consumer, relayed, 0));
    // The consumer depends on the paused producer only through the relay stream's event. The idle
    // stream's memset depends on nothing.
    ASSERT_CUDA_OK(cudaMemsetAsync(buf.get(), 2, buf.bytes(), consumer));
    ASSERT_CUDA_OK(cudaMemsetAsync(buf.get(), 3, buf.bytes(), idle));
    EXPECT_TRUE(cudacpu::testing::heldBack(producer));
    EXPECT_TRUE(cudacpu::testing::heldBack(consumer)) << "held back through the relay stream";
    // The loop also ends if idle is reported held back. In that case the expectations below fail
    // instead of the loop spinning forever.
    while (cudaStreamQuery(idle) == cudaErrorNotReady && !cudacpu::testing::heldBack(idle))
        std::this_thread::yield();
    EXPECT_CUDA_OK(cudaStreamQuery(idle)) << "a stream that waits for nothing runs to its end";
    EXPECT_FALSE(cudacpu::testing::heldBack(idle));

    EXPECT_FALSE(cudacpu::testing::hostWaitHeldBack());
    // cudaStreamSynchronize runs on a separate thread. It blocks there because the consumer's work
    // waits on the paused producer.
    std::future<cudaError_t> waiting = std::async(std::launch::async, [&] { return cudaStreamSynchronize(consumer); });
    while (!cudacpu::testing::hostWaitHeldBack())
        std::this_thread::yield();
    // A zero-length wait that times out shows the synchronize is still blocked while the host wait
    // is reported.
    EXPECT_EQ(std::future_status::timeout, waiting.wait_for(std::chrono::seconds(0)));
    cudacpu::testing::resumeStream(producer);
    EXPECT_CUDA_OK(waiting.get());
    EXPECT_FALSE(cudacpu::testing::heldBack(consumer));
    EXPECT_FALSE(cudacpu::testing::hostWaitHeldBack());
    // Idle's 3s ran first. After resume, the producer's 1s and then the consumer's 2s follow,
    // leaving 2s.
    EXPECT_EQ(std::vector<int>(4, 0x02020202), buf.download());

    EXPECT_CUDA_OK(cudaEventDestroy(produced));
    EXPECT_CUDA_OK(cudaEventDestroy(relayed));
    for (cudaStream_t s : {producer, relay, consumer, idle})
        EXPECT_CUDA_OK(cudaStreamDestroy(s));
}

TEST_F(StreamTest, PageableSourceOfAnAsyncCopyIsCapturedAtTheCall)
{
    cudaStream_t s;
    ASSERT_CUDA_OK(cudaStreamCreate(&s));
    DeviceBuffer<int> buf(3);
    std::vector<int> host = {1, 2, 3};
    cudacpu::testing::pauseStream(s);
    // The source is ordinary pageable vector memory, and the stream is paused. The copy cannot run
    // until resume, yet it must deliver the values as they were at this call.
    ASSERT_CUDA_OK(cudaMemcpyAsync(buf.get(), host.data(), buf.bytes(), cudaMemcpyHostToDevice, s));
    // The host values are changed before the stream runs. The device must still end with 1, 2, 3.
    host = {7, 8, 9};
    cudacpu::testing::resumeStream(s);
    ASSERT_CUDA_OK(cudaStreamSynchronize(s));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), buf.download());
    EXPECT_CUDA_OK(cudaStreamDestroy(s));
}

// The bytes of address space the process takes.
long mappedBytes()
{
    // The first field of /proc/self/statm is the process's total size in pages. Multiplying by the
    // page size gives bytes. If the read fails, pages stays 0 and the result is 0.
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

// The copy of a pageable source that an asynchronous copy makes is given back before the stream goes on:
// a host that sees the copy done finds its memory free.
TEST_F(StreamTest, AStagedSourceIsGivenBackBeforeTheCopyIsDone)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory mapped";
#endif
    // One malloc arena: a worker's first allocation would otherwise reserve an arena's 64 MiB.
    ASSERT_EQ(1, mallopt(M_ARENA_MAX, 1));
    // 64 MiB per copy.
    constexpr std::size_t kBytes = std::size_t{64} << 20;
    cudaStream_t s;
    ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&s, cudaStreamNonBlocking));
    DeviceBuffer<unsigned char> buf(kBytes);
    const std::vector<unsigned char> host(kBytes, 1);
    // The first copy starts the workers, whose stacks stay.
    ASSERT_CUDA_OK(cudaMemcpyAsync(buf.get(), host.data(), kBytes, cudaMemcpyHostToDevice, s));
    ASSERT_CUDA_OK(cudaStreamSynchronize(s));
    // If each round kept its 64 MiB staged source, the mapped size would rise by that much every
    // round. Twenty rounds give a kept copy many chances to show.
    for (int round = 0; round < 20; ++round) {
        const long before = mappedBytes();
        ASSERT_CUDA_OK(cudaMemcpyAsync(buf.get(), host.data(), kBytes, cudaMemcpyHostToDevice, s));
        ASSERT_CUDA_OK(cudaStreamSynchronize(s));
        // The slack of kBytes / 2 (32 MiB) tolerates small allocator noise. It does not tolerate a
        // whole staged copy still mapped after the synchronize returns.
        EXPECT_LT(mappedBytes(), before + static_cast<long>(kBytes / 2)) << "round " << round;
    }
    EXPECT_CUDA_OK(cudaStreamDestroy(s));
}

TEST_F(StreamTest, InvalidHandlesAreRefused)
{
    cudaStream_t s;
    ASSERT_CUDA_OK(cudaStreamCreate(&s));
    ASSERT_CUDA_OK(cudaStreamDestroy(s));
    // Using a destroyed stream, or destroying it again, is refused with
    // cudaErrorInvalidResourceHandle.
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaStreamSynchronize(s));
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaStreamDestroy(s));
    // A flags value the runtime does not accept is refused with cudaErrorInvalidValue, and no
    // stream is made.
    EXPECT_EQ(cudaErrorInvalidValue, cudaStreamCreateWithFlags(&s, 0x80));
    cudaEvent_t e;
    ASSERT_CUDA_OK(cudaEventCreateWithFlags(&e, cudaEventDisableTiming));
    // Recording on the legacy stream and waiting makes the event complete. The refused
    // elapsed-time call below is then due only to timing being disabled.
    ASSERT_CUDA_OK(cudaEventRecord(e, 0));
    ASSERT_CUDA_OK(cudaEventSynchronize(e));
    float ms;
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaEventElapsedTime(&ms, e, e)) << "timing disabled";
    EXPECT_CUDA_OK(cudaEventDestroy(e));
    // Querying a destroyed event is refused with cudaErrorInvalidResourceHandle.
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaEventQuery(e));
}

} // namespace
