// Memory the system refuses to the calling thread, at any allocation of a runtime function: the
// function returns an error and throws nothing, and a release needs no memory at all. This program
// replaces the global allocation functions so that a test can refuse the calling thread's n-th
// request, or all of them, as a process short of address space would.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

// Requests of the calling thread still to pass before one is refused; negative: none is.
thread_local long t_passing = -1;
// Whether every request of the calling thread is refused.
thread_local bool t_refuseAll = false;
// Requests of the other threads (the streams', the workers') still to pass before one is refused,
// counted across them; negative: none is. The thread that sets it is not counted.
std::atomic<long> g_othersPassing{-1};
thread_local bool t_countsOthers = false;

bool refusedToAnother()
{
    long passing = g_othersPassing.load();
    while (passing >= 0 && !g_othersPassing.compare_exchange_weak(passing, passing - 1)) {
    }
    return passing == 0;
}

bool refused()
{
    if (t_refuseAll)
        return true;
    if (!t_countsOthers && refusedToAnother())
        return true;
    if (t_passing < 0)
        return false;
    return t_passing-- == 0;
}

void* allocate(std::size_t size, std::size_t alignment)
{
    if (refused())
        return nullptr;
    size = size == 0 ? 1 : size;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    if (void* p = allocate(size, alignment))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n)
{
    return allocateOrThrow(n, 0);
}
void* operator new[](std::size_t n)
{
    return allocateOrThrow(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    return allocateOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return allocateOrThrow(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(n, static_cast<std::size_t>(a));
}
// These give back to free what the replacements above took from malloc. g++ 12 at -O2, inlining one
// where a test object made by operator new is deleted, takes that for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

class RefusedAllocations : public GpuTest {
protected:
    void TearDown() override
    {
        t_passing = -1;
        t_refuseAll = false;
        GpuTest::TearDown();
    }
};

// Runs `call` with the calling thread's request number `request` (from 0) refused; whether it was.
template <class Call>
bool withRequestRefused(long request, Call&& call)
{
    t_passing = request;
    call();
    const bool hit = t_passing < 0;
    t_passing = -1;
    return hit;
}

// Each allocation of a launch in turn refused: the launch fails with cudaErrorLaunchOutOfResources
// and throws nothing, then the next launch runs. First with the block shape reserved by an earlier
// launch (the closure, the job, the place on the stream), then with a shape no thread holds yet.
TEST_F(RefusedAllocations, ALaunchFailsWithOneErrorWhicheverAllocationIsRefused)
{
    cudaStream_t stream = nullptr;
    ASSERT_CUDA_OK(cudaStreamCreate(&stream));
    ASSERT_CUDA_OK(testkernels::emptyBlocks(2, 64, stream));
    ASSERT_CUDA_OK(cudaStreamSynchronize(stream));
    for (const int blockSize : {64, 512}) {
        long request = 0;
        for (;; ++request) {
            SCOPED_TRACE("request " + std::to_string(request) + " of blocks of " + std::to_string(blockSize));
            cudaError_t e = cudaSuccess;
            const bool hit = withRequestRefused(request, [&] { e = testkernels::emptyBlocks(2, blockSize, stream); });
            EXPECT_CUDA_OK(cudaStreamSynchronize(stream));
            if (!hit) {
                EXPECT_CUDA_OK(e);
                break;
            }
            EXPECT_EQ(cudaErrorLaunchOutOfResources, e);
            EXPECT_EQ(cudaErrorLaunchOutOfResources, cudaGetLastError());
        }
        EXPECT_GE(request, 3) << "the launch's allocations were not all refused";
    }
    EXPECT_CUDA_OK(cudaStreamDestroy(stream));
}

// Releases of device memory, pinned host memory and arrays free the memory with every allocation of
// the calling thread refused, while the device has a stream with work queued.
TEST_F(RefusedAllocations, ReleasesFreeWithNoMemoryToBeHad)
{
    cudaStream_t stream = nullptr;
    ASSERT_CUDA_OK(cudaStreamCreate(&stream));
    void* device = nullptr;
    void* host = nullptr;
    cudaArray_t array = nullptr;
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
    ASSERT_CUDA_OK(cudaMalloc(&device, 1 << 20));
    ASSERT_CUDA_OK(cudaHostAlloc(&host, 64, cudaHostAllocMapped));
    ASSERT_CUDA_OK(cudaMallocArray(&array, &desc, 16, 16));
    ASSERT_CUDA_OK(cudaMemsetAsync(device, 0, 1 << 20, stream));
    ASSERT_CUDA_OK(testkernels::emptyBlocks(64, 256, stream));
    t_refuseAll = true;
    const cudaError_t freed[] = {cudaFree(device), cudaFreeHost(host), cudaFreeArray(array)};
    t_refuseAll = false;
    for (const cudaError_t e : freed)
        EXPECT_CUDA_OK(e);
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));
    EXPECT_CUDA_OK(cudaStreamDestroy(stream));
}

// Each allocation of cudaStreamCreate in turn refused: the call fails with cudaErrorMemoryAllocation,
// throws nothing, leaves the handle alone and leaves no half-made stream for the device to wait
// for; the stream made at last runs, and destroying it with its work queued needs no memory.
TEST_F(RefusedAllocations, AStreamIsMadeWholeOrNotAtAll)
{
    const auto unset = reinterpret_cast<cudaStream_t>(0x1);
    cudaStream_t stream = unset;
    long request = 0;
    for (;; ++request) {
        SCOPED_TRACE("request " + std::to_string(request));
        cudaError_t e = cudaSuccess;
        const bool hit = withRequestRefused(request, [&] { e = cudaStreamCreate(&stream); });
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        if (!hit) {
            EXPECT_CUDA_OK(e);
            break;
        }
        EXPECT_EQ(cudaErrorMemoryAllocation, e);
        EXPECT_EQ(unset, stream);
    }
    EXPECT_GE(request, 3) << "the stream's allocations were not all refused";
    ASSERT_NE(unset, stream);
    ASSERT_CUDA_OK(testkernels::emptyBlocks(64, 256, stream));
    t_refuseAll = true;
    const cudaError_t destroyed = cudaStreamDestroy(stream);
    t_refuseAll = false;
    EXPECT_CUDA_OK(destroyed);
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
}

// An allocation whose record cannot be had fails and gives its memory back (the leak checker of the
// sanitizer build sees memory that was not).
TEST_F(RefusedAllocations, AnAllocationThatCannotBeRecordedFailsWhole)
{
    for (long request = 0;; ++request) {
        SCOPED_TRACE("request " + std::to_string(request));
        void* device = nullptr;
        void* host = nullptr;
        cudaArray_t array = nullptr;
        const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
        cudaError_t e = cudaSuccess;
        const bool hit = withRequestRefused(request, [&] {
            e = cudaMalloc(&device, 256);
            if (e == cudaSuccess)
                e = cudaHostAlloc(&host, 256, cudaHostAllocDefault);
            if (e == cudaSuccess)
                e = cudaMallocArray(&array, &desc, 8, 8);
        });
        const std::size_t made = (device != nullptr) + (host != nullptr) + (array != nullptr);
        EXPECT_EQ(made, cudacpu::testing::liveAllocations(0));
        EXPECT_CUDA_OK(cudaFree(device));
        EXPECT_CUDA_OK(cudaFreeHost(host));
        EXPECT_CUDA_OK(cudaFreeArray(array));
        if (!hit) {
            EXPECT_CUDA_OK(e);
            break;
        }
        EXPECT_EQ(cudaErrorMemoryAllocation, e);
    }
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));
}

int expectedSum(int block, int blockSize)
{
    return block * blockSize + blockSize * (blockSize - 1) / 2;
}

// A barrier kernel that must give its sums, launched after refusals.
void expectSums(cudaStream_t stream)
{
    DeviceBuffer<int> sums(2);
    ASSERT_CUDA_OK(testkernels::sharedSums(sums.get(), 2, 256, stream));
    ASSERT_CUDA_OK(cudaStreamSynchronize(stream));
    const std::vector<int> got = sums.download();
    EXPECT_EQ(expectedSum(0, 256), got[0]);
    EXPECT_EQ(expectedSum(1, 256), got[1]);
}

// The process's first launch with each allocation of the launching thread refused in turn (the
// worker pool is made among them): it fails with cudaErrorLaunchOutOfResources, or runs without
// what it could do without (a worker, a helper thread), ends nothing, and the next launch runs. In
// a process of its own, which no launch has readied.
[[noreturn]] void firstLaunchRefusedOnItsThread()
{
    cudaStream_t stream = nullptr;
    EXPECT_CUDA_OK(cudaStreamCreate(&stream));
    long failed = 0;
    for (long request = 0;; ++request) {
        SCOPED_TRACE("request " + std::to_string(request));
        cudaError_t e = cudaSuccess;
        const bool hit = withRequestRefused(request, [&] { e = testkernels::emptyBlocks(2, 64, stream); });
        EXPECT_CUDA_OK(cudaStreamSynchronize(stream));
        if (!hit) {
            EXPECT_CUDA_OK(e);
            break;
        }
        if (e != cudaSuccess) {
            EXPECT_EQ(cudaErrorLaunchOutOfResources, e);
            ++failed;
        }
    }
    EXPECT_GE(failed, 3) << "the launch's allocations were not all refused";
    expectSums(stream);
    EXPECT_CUDA_OK(cudaStreamDestroy(stream));
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// The process's first launch with the `request`-th allocation made off the launching thread (on
// a worker) refused: the launch runs or fails with an error, nothing ends
// the process, and the next launch gives its sums.
[[noreturn]] void firstLaunchRefusedOffItsThread(long request)
{
    cudaStream_t stream = nullptr;
    EXPECT_CUDA_OK(cudaStreamCreate(&stream));
    t_countsOthers = true;
    g_othersPassing = request;
    DeviceBuffer<int> sums(2);
    const cudaError_t launched = testkernels::sharedSums(sums.get(), 2, 256, stream);
    const cudaError_t ran = cudaStreamSynchronize(stream);
    g_othersPassing = -1;
    for (const cudaError_t e : {launched, ran}) {
        EXPECT_TRUE(e == cudaSuccess || e == cudaErrorLaunchOutOfResources || e == cudaErrorMemoryAllocation)
            << cudaGetErrorName(e);
    }
    cudacpu::testing::reset();
    EXPECT_CUDA_OK(cudaStreamCreate(&stream));
    expectSums(stream);
    EXPECT_CUDA_OK(cudaStreamDestroy(stream));
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(RefusedFirstLaunch, EndsNothingAndTheNextLaunchRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstLaunchRefusedOnItsThread(), ::testing::ExitedWithCode(0), "");
    for (long request = 0; request < 4; ++request) {
        SCOPED_TRACE("request " + std::to_string(request) + " off the launching thread");
        EXPECT_EXIT(firstLaunchRefusedOffItsThread(request), ::testing::ExitedWithCode(0), "");
    }
}

// A module's load registers its kernels and their shared variables, which takes no memory: loaded
// with every allocation of the loading thread refused, the module loads, and its kernel then runs.
TEST_F(RefusedAllocations, AModuleWithSharedVariablesLoadsWithEveryAllocationRefused)
{
    t_refuseAll = true;
    void* const module = dlopen(CUDACPU_SHARED_MODULE, RTLD_NOW | RTLD_LOCAL);
    t_refuseAll = false;
    ASSERT_NE(module, nullptr) << dlerror();
    const auto run = reinterpret_cast<int (*)()>(dlsym(module, "cudacpuSharedModuleRun"));
    ASSERT_NE(run, nullptr) << dlerror();
    EXPECT_EQ(run(), 0);
}

} // namespace
