// A wait (a free, a device synchronisation) waits for the work queued before it and for none queued
// after it, whatever other threads queue meanwhile: a copy queued before the call is held back on a
// paused stream until the call waits for it, and then kernels that spin on a gate are queued on a
// stream made before the call and on streams made after it. Once the copy goes on, the call must
// return while the gate is still shut.
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "gpu_test_support.h"
#include "host_flag.h"
#include "test_kernels.h"

namespace {

using cudacpu::testing::hostWaitHeldBack;
using TestSupport::HostFlag;

enum class Call { FreeDevice0, FreeDevice1, FreeHost, FreeArray, SynchronizeDevice1 };

struct WaitCase {
    const char* name;
    Call call;
};

constexpr WaitCase kWaitCases[] = {
    {"cudaFree of device 0's memory", Call::FreeDevice0},
    {"cudaFree of device 1's memory", Call::FreeDevice1},
    {"cudaFreeHost", Call::FreeHost},
    {"cudaFreeArray of device 0's array", Call::FreeArray},
    {"cudaDeviceSynchronize on device 1", Call::SynchronizeDevice1},
};

constexpr std::size_t kCopyBytes = std::size_t{1} << 20;
constexpr int kLaterStreams = 8; // made before the call and made after it, each

// What the call frees, used by no work.
struct WaitedCall {
    void* linear = nullptr;
    cudaArray_t array = nullptr;

    void make(Call call)
    {
        switch (call) {
        case Call::FreeDevice0:
        case Call::FreeDevice1:
            EXPECT_CUDA_OK(cudaSetDevice(call == Call::FreeDevice0 ? 0 : 1));
            EXPECT_CUDA_OK(cudaMalloc(&linear, 4096));
            break;
        case Call::FreeHost:
            EXPECT_CUDA_OK(cudaMallocHost(&linear, 4096));
            break;
        case Call::FreeArray: {
            EXPECT_CUDA_OK(cudaSetDevice(0));
            const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
            EXPECT_CUDA_OK(cudaMallocArray(&array, &desc, 64, 64));
            break;
        }
        case Call::SynchronizeDevice1:
            break;
        }
    }

    cudaError_t run(Call call) const
    {
        switch (call) {
        case Call::FreeDevice0:
        case Call::FreeDevice1:
            return cudaFree(linear);
        case Call::FreeHost:
            return cudaFreeHost(linear);
        case Call::FreeArray:
            return cudaFreeArray(array);
        case Call::SynchronizeDevice1:
            if (cudaError_t e = cudaSetDevice(1); e != cudaSuccess)
                return e;
            return cudaDeviceSynchronize();
        }
        return cudaErrorInvalidValue;
    }
};

cudaStream_t newNonBlockingStream()
{
    cudaStream_t stream = nullptr;
    EXPECT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
    return stream;
}

class EarlierWorkWait : public GpuTest {};

TEST_F(EarlierWorkWait, AWaitReturnsOnceTheWorkQueuedBeforeItIsDone)
{
    cudacpu::testing::setDeviceCount(2);
    for (const WaitCase& row : kWaitCases) {
        SCOPED_TRACE(row.name);
        WaitedCall freed;
        freed.make(row.call);

        EXPECT_CUDA_OK(cudaSetDevice(1));
        DeviceBuffer<unsigned char> from(kCopyBytes), to(kCopyBytes);
        const cudaStream_t before = newNonBlockingStream();
        std::vector<cudaStream_t> later;
        for (int i = 0; i < kLaterStreams; ++i)
            later.push_back(newNonBlockingStream());
        cudacpu::testing::pauseStream(before);
        EXPECT_CUDA_OK(cudaMemcpyAsync(to.get(), from.get(), kCopyBytes, cudaMemcpyDeviceToDevice, before));

        std::future<cudaError_t> waiting =
            std::async(std::launch::async, [&freed, call = row.call] { return freed.run(call); });
        // Shut until the call has returned; opened, as it goes, before the future and the buffers.
        HostFlag gate;
        while (!hostWaitHeldBack() && waiting.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
            std::this_thread::yield();
        EXPECT_EQ(std::future_status::timeout, waiting.wait_for(std::chrono::seconds(0)))
            << "the call returned before the copy queued before it";

        // Work queued after the call: on the streams made before it, and on as many made now.
        for (int i = 0; i < kLaterStreams; ++i)
            later.push_back(newNonBlockingStream());
        for (cudaStream_t stream : later)
            EXPECT_CUDA_OK(testkernels::waitForFlag(gate.device(), 1, 1, stream));
        cudacpu::testing::resumeStream(before);

        // A hang guard: a call that waits for the later work returns only when the gate opens.
        const bool returned = waiting.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(returned) << "the call waited for work queued after it";
        if (returned) {
            EXPECT_CUDA_OK(cudaStreamQuery(before));
            EXPECT_EQ(cudaErrorNotReady, cudaStreamQuery(later.back()));
        }
        gate.release();
        EXPECT_CUDA_OK(waiting.get());
        for (cudaStream_t stream : later)
            EXPECT_CUDA_OK(cudaStreamDestroy(stream));
        EXPECT_CUDA_OK(cudaStreamDestroy(before));
    }
}

} // namespace
