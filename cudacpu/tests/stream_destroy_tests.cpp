// Destroying a stream or an event returns at once, whatever work is queued; the work still runs, a
// device-wide wait (cudaDeviceSynchronize, cudaFree) waits for it, and nothing of the stream stays
// once it is done. The lifecycles whose old failure was a hang run in a child process under a
// deadline that ends the child with a message, so that a destroy that waits for a spinning kernel,
// or two threads that wait for each other, fail the test instead of hanging it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>

#include "gpu_test_support.h"
#include "host_flag.h"
#include "test_kernels.h"

namespace {

using TestSupport::HostFlag;

// Ends the process (exit code 2) unless the object is destroyed within `limit`.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds limit)
        : m_thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_for(lock, limit, [this] { return m_met; })) {
                std::fputs("the lifecycle did not end in time: a call waited for a kernel, or threads deadlocked\n",
                           stderr);
                std::_Exit(2);
            }
        })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_met = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_met = false;
    std::thread m_thread;
};

// Shorter than the flag's own watchdog, which would let a waiting destroy go on; a hang guard alone,
// far beyond what the lifecycle takes on a loaded machine.
constexpr std::chrono::seconds kDeadline{60};

// Two ints in mapped host memory that kernels write and the host reads once the device is idle.
class MappedInts {
public:
    MappedInts()
    {
        EXPECT_CUDA_OK(cudaHostAlloc(&m_host, 2 * sizeof(int), cudaHostAllocMapped));
        EXPECT_CUDA_OK(cudaHostGetDevicePointer(reinterpret_cast<void**>(&m_device), m_host, 0));
        m_host[0] = m_host[1] = 0;
    }
    ~MappedInts() { cudaFreeHost(m_host); }
    MappedInts(const MappedInts&) = delete;
    MappedInts& operator=(const MappedInts&) = delete;

    int* device(int i) const { return m_device + i; }
    int host(int i) const { return m_host[i]; }

private:
    int* m_host = nullptr;
    int* m_device = nullptr;
};

cudaStream_t makeStream(unsigned flags)
{
    cudaStream_t stream = nullptr;
    EXPECT_CUDA_OK(cudaStreamCreateWithFlags(&stream, flags));
    return stream;
}

cudaEvent_t makeEvent()
{
    cudaEvent_t event = nullptr;
    EXPECT_CUDA_OK(cudaEventCreate(&event));
    return event;
}

// From another host thread, a launch on a stream of its own runs to its end while the destroyed
// streams' kernel spins: no launch waits for the teardown of another stream.
void launchFromAnotherThread()
{
    std::thread([] {
        const cudaStream_t other = makeStream(cudaStreamNonBlocking);
        EXPECT_CUDA_OK(testkernels::emptyBlocks(2, 64, other));
        EXPECT_CUDA_OK(cudaStreamSynchronize(other));
        EXPECT_CUDA_OK(cudaStreamDestroy(other));
    }).join();
}

[[noreturn]] void endChild()
{
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Streams A and B wait for each other's events: A spins on the flag and records e1; B waits for e1,
// writes 1 and records e2; A waits for e2 and writes 2. The handles go while A spins: e1, e2 and A
// (B synchronised once the flag is set, then destroyed), or A, B, e2 and e1.
[[noreturn]] void crossedWaits(bool streamsFirst)
{
    {
        const Deadline deadline(kDeadline);
        HostFlag flag;
        MappedInts out;
        const cudaStream_t a = makeStream(cudaStreamNonBlocking);
        const cudaStream_t b = makeStream(cudaStreamNonBlocking);
        const cudaEvent_t e1 = makeEvent();
        const cudaEvent_t e2 = makeEvent();
        EXPECT_CUDA_OK(testkernels::waitForFlag(flag.device(), 1, 32, a));
        EXPECT_CUDA_OK(cudaEventRecord(e1, a));
        EXPECT_CUDA_OK(cudaStreamWaitEvent(b, e1, 0));
        EXPECT_CUDA_OK(testkernels::writeAfterFlag(flag.device(), out.device(0), 1, b));
        EXPECT_CUDA_OK(cudaEventRecord(e2, b));
        EXPECT_CUDA_OK(cudaStreamWaitEvent(a, e2, 0));
        EXPECT_CUDA_OK(testkernels::writeAfterFlag(flag.device(), out.device(1), 2, a));
        if (streamsFirst) {
            EXPECT_CUDA_OK(cudaStreamDestroy(a));
            EXPECT_CUDA_OK(cudaStreamDestroy(b));
            EXPECT_CUDA_OK(cudaEventDestroy(e2));
            EXPECT_CUDA_OK(cudaEventDestroy(e1));
        } else {
            EXPECT_CUDA_OK(cudaEventDestroy(e1));
            EXPECT_CUDA_OK(cudaEventDestroy(e2));
            EXPECT_CUDA_OK(cudaStreamDestroy(a));
        }
        launchFromAnotherThread();
        EXPECT_FALSE(flag.expired()) << "a destroy or a launch waited for the spinning kernel";
        flag.release();
        if (!streamsFirst) {
            EXPECT_CUDA_OK(cudaStreamSynchronize(b));
            EXPECT_EQ(1, out.host(0));
            EXPECT_CUDA_OK(cudaStreamDestroy(b));
        }
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        EXPECT_EQ(1, out.host(0));
        EXPECT_EQ(2, out.host(1)) << "the destroyed stream's last kernel had not run";
    }
    endChild();
}

// What holds a stream besides its handle when it is destroyed while its kernel spins.
enum class OwnEvent {
    None,     // nothing: the handle is the last reference
    Recorded, // an event recorded after the kernel, destroyed after the stream
    Awaited   // an event the stream itself waits for, destroyed before the stream
};

// A blocking stream spins on the flag, then writes 1; it is destroyed while it spins.
[[noreturn]] void destroyedWhileBusy(OwnEvent ownEvent)
{
    {
        const Deadline deadline(kDeadline);
        HostFlag flag;
        MappedInts out;
        const cudaStream_t s = makeStream(cudaStreamDefault);
        const cudaEvent_t e = makeEvent();
        EXPECT_CUDA_OK(testkernels::waitForFlag(flag.device(), 1, 32, s));
        if (ownEvent != OwnEvent::None) {
            EXPECT_CUDA_OK(cudaEventRecord(e, s));
        }
        if (ownEvent == OwnEvent::Awaited) {
            EXPECT_CUDA_OK(cudaStreamWaitEvent(s, e, 0));
        }
        EXPECT_CUDA_OK(testkernels::writeAfterFlag(flag.device(), out.device(0), 1, s));
        if (ownEvent == OwnEvent::Awaited) {
            EXPECT_CUDA_OK(cudaEventDestroy(e));
        }
        EXPECT_CUDA_OK(cudaStreamDestroy(s));
        if (ownEvent != OwnEvent::Awaited) {
            EXPECT_CUDA_OK(cudaEventDestroy(e));
        }
        launchFromAnotherThread();
        EXPECT_FALSE(flag.expired()) << "a destroy or a launch waited for the spinning kernel";
        flag.release();
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        EXPECT_EQ(1, out.host(0)) << "the destroyed stream's kernel had not run";
    }
    endChild();
}

TEST(StreamDestroy, ReturnsAtOnceWhileStreamsWaitForEachOther)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool streamsFirst : {false, true}) {
        SCOPED_TRACE(streamsFirst ? "streams destroyed first" : "events destroyed first");
        EXPECT_EXIT(crossedWaits(streamsFirst), ::testing::ExitedWithCode(0), "");
    }
}

TEST(StreamDestroy, ReturnsAtOnceWhateverHoldsTheBusyStream)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const OwnEvent ownEvent : {OwnEvent::None, OwnEvent::Recorded, OwnEvent::Awaited}) {
        SCOPED_TRACE(static_cast<int>(ownEvent));
        EXPECT_EXIT(destroyedWhileBusy(ownEvent), ::testing::ExitedWithCode(0), "");
    }
}

class StreamDestroyTest : public GpuTest {};

// What waits for the work queued on the device.
enum class DeviceWait {
    Synchronize,      // cudaDeviceSynchronize
    LegacyStreamCopy, // a copy on the legacy stream, which follows every blocking stream's work
    Free              // cudaFree of the memory the kernel writes
};

// A kernel on a blocking stream writes 42 once the host sets a flag, 300 ms after the stream was
// destroyed: each wait returns only after it. (cudaFree frees the memory only then: a write after
// it is a use after free, which AddressSanitizer reports.)
TEST_F(StreamDestroyTest, DeviceWideWaitsIncludeADestroyedStreamsWork)
{
    for (const DeviceWait wait : {DeviceWait::Synchronize, DeviceWait::LegacyStreamCopy, DeviceWait::Free}) {
        SCOPED_TRACE(static_cast<int>(wait));
        HostFlag flag;
        int* out = nullptr;
        ASSERT_CUDA_OK(cudaMalloc(&out, sizeof(int)));
        const cudaStream_t s = makeStream(cudaStreamDefault);
        const cudaEvent_t e = makeEvent();
        EXPECT_CUDA_OK(cudaMemsetAsync(out, 0, sizeof(int), s));
        EXPECT_CUDA_OK(testkernels::writeAfterFlag(flag.device(), out, 42, s));
        EXPECT_CUDA_OK(cudaEventRecord(e, s));
        EXPECT_CUDA_OK(cudaStreamDestroy(s));
        std::thread setter([&flag] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            flag.release();
        });
        int value = 0;
        if (wait == DeviceWait::Synchronize) {
            EXPECT_CUDA_OK(cudaDeviceSynchronize());
        } else if (wait == DeviceWait::Free) {
            EXPECT_CUDA_OK(cudaFree(out));
        } else {
            EXPECT_CUDA_OK(cudaMemcpy(&value, out, sizeof(int), cudaMemcpyDeviceToHost));
        }
        EXPECT_EQ(cudaSuccess, cudaEventQuery(e)) << "the wait returned before the destroyed stream's kernel ran";
        setter.join();
        // Where the wait did not wait, the kernel still ends before the next case's memory is made.
        EXPECT_CUDA_OK(cudaEventSynchronize(e));
        if (wait != DeviceWait::Free) {
            if (wait == DeviceWait::Synchronize) {
                EXPECT_CUDA_OK(cudaMemcpy(&value, out, sizeof(int), cudaMemcpyDeviceToHost));
            }
            EXPECT_EQ(42, value);
            EXPECT_CUDA_OK(cudaFree(out));
        }
        EXPECT_CUDA_OK(cudaEventDestroy(e));
    }
}

std::size_t threadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Streams made and destroyed with work queued leave no thread behind.
TEST_F(StreamDestroyTest, DestroyedStreamsThreadsEndOnceTheirWorkIsDone)
{
    // The same launch on the legacy stream first starts what stays: the pool.
    ASSERT_CUDA_OK(testkernels::emptyBlocks(2, 32, nullptr));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::size_t before = threadCount();
    for (int i = 0; i < 64; ++i) {
        const cudaStream_t s = makeStream(cudaStreamNonBlocking);
        EXPECT_CUDA_OK(testkernels::emptyBlocks(2, 32, s));
        EXPECT_CUDA_OK(cudaStreamDestroy(s));
    }
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (threadCount() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(threadCount(), before);
}

} // namespace
