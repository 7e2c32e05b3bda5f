// A free waits for every device's work that may use the memory: a copy queued on device 1's stream
// that reads or writes device 0's memory runs to its end before that memory is freed.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gpu_test_support.h"

namespace {

using cudacpu::testing::hostWaitHeldBack;

enum class Freed { DeviceLinear, PinnedHost, Array };

// One way a copy on device 1's stream uses memory that another thread frees.
struct Row {
    const char* name;
    Freed freed;
    bool copiesFromFreed; // the copy reads the freed memory (else it writes into it)
    bool intoPinned;      // the copy's other side is pinned host memory (else device 1's memory)
};

constexpr Row kRows[] = {
    {"device 0's buffer copied into device 1's", Freed::DeviceLinear, true, false},
    {"device 1's buffer copied into device 0's", Freed::DeviceLinear, false, false},
    {"device 0's buffer copied into pinned memory", Freed::DeviceLinear, true, true},
    {"pinned memory copied into device 1's buffer", Freed::PinnedHost, true, false},
    {"device 0's array copied into device 1's buffer", Freed::Array, true, false},
};

// The memory to free, made on device 0 and filled with `fill`.
struct FreedMemory {
    void* linear = nullptr;
    cudaArray_t array = nullptr;

    cudaError_t free(Freed kind) const
    {
        switch (kind) {
        case Freed::DeviceLinear:
            return cudaFree(linear);
        case Freed::PinnedHost:
            return cudaFreeHost(linear);
        case Freed::Array:
            return cudaFreeArray(array);
        }
        return cudaErrorInvalidValue;
    }
};

constexpr std::size_t kArrayWidth = 4096; // bytes of an array's row

class CrossDeviceFree : public GpuTest {};

// 20 trials of each row: device 1's stream is paused with the copy queued on it, another thread
// frees device 0's memory, and the free must still wait when the stream alone holds the copy back.
// The copy then runs before the memory is freed: it gives the memory's values, and no signal.
TEST_F(CrossDeviceFree, AFreeWaitsForAnotherDevicesCopyOfItsMemory)
{
    cudacpu::testing::setDeviceCount(2);
    const char* given = std::getenv("CUDACPU_PROPERTY_SEED");
    const std::uint32_t seed =
        given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From a mebibyte up, where allocations give their pages back to the system when freed, to a
    // little above.
    std::uniform_int_distribution<std::size_t> rows(256, 320);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            const std::size_t bytes = kArrayWidth * rows(random);
            const int fill = static_cast<int>(random() % 255 + 1);

            ASSERT_CUDA_OK(cudaSetDevice(0));
            FreedMemory freed;
            switch (row.freed) {
            case Freed::DeviceLinear:
                ASSERT_CUDA_OK(cudaMalloc(&freed.linear, bytes));
                ASSERT_CUDA_OK(cudaMemset(freed.linear, fill, bytes));
                break;
            case Freed::PinnedHost:
                ASSERT_CUDA_OK(cudaMallocHost(&freed.linear, bytes));
                std::memset(freed.linear, fill, bytes);
                break;
            case Freed::Array: {
                const cudaChannelFormatDesc desc = cudaCreateChannelDesc<unsigned char>();
                ASSERT_CUDA_OK(cudaMallocArray(&freed.array, &desc, kArrayWidth, bytes / kArrayWidth));
                const std::vector<unsigned char> values(bytes, static_cast<unsigned char>(fill));
                ASSERT_CUDA_OK(cudaMemcpy2DToArray(freed.array, 0, 0, values.data(), kArrayWidth, kArrayWidth,
                                                   bytes / kArrayWidth, cudaMemcpyHostToDevice));
                break;
            }
            }
            ASSERT_CUDA_OK(cudaDeviceSynchronize());

            ASSERT_CUDA_OK(cudaSetDevice(1));
            unsigned char* other = nullptr;
            if (row.intoPinned)
                ASSERT_CUDA_OK(cudaMallocHost(&other, bytes));
            else
                ASSERT_CUDA_OK(cudaMalloc(&other, bytes));
            ASSERT_CUDA_OK(cudaMemset(other, 0, bytes));
            ASSERT_CUDA_OK(cudaDeviceSynchronize());
            cudaStream_t stream;
            ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking));
            cudacpu::testing::pauseStream(stream);
            if (row.freed == Freed::Array) {
                ASSERT_CUDA_OK(cudaMemcpy2DFromArrayAsync(other, kArrayWidth, freed.array, 0, 0, kArrayWidth,
                                                          bytes / kArrayWidth, cudaMemcpyDeviceToDevice, stream));
            } else if (row.copiesFromFreed) {
                ASSERT_CUDA_OK(cudaMemcpyAsync(other, freed.linear, bytes, cudaMemcpyDefault, stream));
            } else {
                ASSERT_CUDA_OK(cudaMemcpyAsync(freed.linear, other, bytes, cudaMemcpyDefault, stream));
            }

            std::future<cudaError_t> freeing =
                std::async(std::launch::async, [&freed, kind = row.freed] { return freed.free(kind); });
            while (!hostWaitHeldBack() && freeing.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
                std::this_thread::yield();
            const bool waited = freeing.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
            cudacpu::testing::resumeStream(stream);
            EXPECT_CUDA_OK(freeing.get());
            ASSERT_TRUE(waited) << "the free returned while device 1's stream held back a copy of its memory";
            ASSERT_CUDA_OK(cudaStreamSynchronize(stream));
            if (row.copiesFromFreed) {
                std::vector<unsigned char> copied(bytes);
                ASSERT_CUDA_OK(cudaMemcpy(copied.data(), other, bytes, cudaMemcpyDefault));
                const std::vector<unsigned char> expected(bytes, static_cast<unsigned char>(fill));
                EXPECT_EQ(0, std::memcmp(expected.data(), copied.data(), bytes)) << "the copy read memory freed";
            }
            EXPECT_CUDA_OK(cudaStreamDestroy(stream));
            EXPECT_CUDA_OK(row.intoPinned ? cudaFreeHost(other) : cudaFree(other));
        }
    }
}

} // namespace
