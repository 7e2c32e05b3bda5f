// Device memory does not count against the host once freed: a freed allocation of a mebibyte or
// more leaves the process's resident size, as the kernel reports it in /proc/self/statm, whatever
// the C library's allocator keeps of its addresses.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gpu_test_support.h"

namespace {

// The process's resident bytes.
std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

enum class Kind { Linear, Pitched, Array };

// Device memory of one kind, about `bytes` large, every byte of it written; freed by release().
class TouchedAllocation {
public:
    TouchedAllocation(Kind kind, std::size_t bytes)
        : m_kind(kind)
    {
        switch (kind) {
        case Kind::Linear:
            EXPECT_CUDA_OK(cudaMalloc(&m_linear, bytes));
            EXPECT_CUDA_OK(cudaMemset(m_linear, 0x5A, bytes));
            EXPECT_CUDA_OK(cudaDeviceSynchronize());
            m_bytes = bytes;
            break;
        case Kind::Pitched: {
            const std::size_t width = 4000;
            std::size_t pitch = 0;
            EXPECT_CUDA_OK(cudaMallocPitch(&m_linear, &pitch, width, bytes / width));
            EXPECT_CUDA_OK(cudaMemset2DAsync(m_linear, pitch, 0x5A, width, bytes / width));
            EXPECT_CUDA_OK(cudaDeviceSynchronize());
            m_bytes = pitch * (bytes / width);
            break;
        }
        case Kind::Array: {
            const std::size_t width = 1024;
            const std::size_t height = bytes / (width * sizeof(float));
            const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
            EXPECT_CUDA_OK(cudaMallocArray(&m_array, &desc, width, height));
            const std::vector<float> values(width * height, 0.5f);
            EXPECT_CUDA_OK(cudaMemcpy2DToArray(m_array, 0, 0, values.data(), width * sizeof(float),
                                               width * sizeof(float), height, cudaMemcpyHostToDevice));
            m_bytes = width * height * sizeof(float);
            break;
        }
        }
    }
    ~TouchedAllocation() { release(); }
    TouchedAllocation(const TouchedAllocation&) = delete;
    TouchedAllocation& operator=(const TouchedAllocation&) = delete;

    std::size_t bytes() const { return m_bytes; }
    void release()
    {
        EXPECT_CUDA_OK(m_kind == Kind::Array ? cudaFreeArray(m_array) : cudaFree(m_linear));
        m_linear = nullptr;
        m_array = nullptr;
    }

private:
    Kind m_kind;
    void* m_linear = nullptr;
    cudaArray_t m_array = nullptr;
    std::size_t m_bytes = 0;
};

class DeviceMemoryRelease : public GpuTest {};

// Allocations of each kind and of sizes drawn from a seed, from a frame's size up: freeing one
// takes at least three quarters of its bytes out of the resident size.
TEST_F(DeviceMemoryRelease, FreedLargeAllocationsLeaveTheResidentSize)
{
    // A large allocation freed first: the C library's allocator then serves frame-sized ones from
    // its heap, where a freed one stays resident unless its pages are given back.
    void* warmUp = nullptr;
    ASSERT_CUDA_OK(cudaMalloc(&warmUp, std::size_t{24} << 20));
    ASSERT_CUDA_OK(cudaFree(warmUp));
    // CUDACPU_PROPERTY_SEED repeats a run whose seed a failure printed.
    const char* given = std::getenv("CUDACPU_PROPERTY_SEED");
    const std::uint32_t seed =
        given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> mebibytes(2, 20);
    for (const Kind kind : {Kind::Linear, Kind::Pitched, Kind::Array}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TouchedAllocation allocation(kind, (mebibytes(random) << 20) + random() % 4096);
        // A neighbour allocated after it, so that the freed one is not at the end of the heap.
        TouchedAllocation neighbour(Kind::Linear, std::size_t{1} << 20);
        const std::size_t held = residentBytes();
        allocation.release();
        const std::size_t left = residentBytes();
        EXPECT_GE(held - std::min(held, left), allocation.bytes() / 4 * 3)
            << "resident " << held << " bytes before the free of " << allocation.bytes() << ", " << left << " after";
    }
}

} // namespace
