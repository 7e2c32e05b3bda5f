// Static shared variables declared with QIS_SHARED live in each block's shared memory, in the
// layout of the block's own kernel, which a launch checks against the per-block limit together
// with its dynamic shared memory and reserves; not in the module's thread-local block: the C
// library allocates that block when a thread first touches it and ends the process when it cannot.
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu_portable.h"
#include "gpu_test_support.h"
#include "namesakes.h"

namespace {

constexpr unsigned kBigStatic = 40 * 1024;

__global__ void bigStaticKernel(int* out)
{
    QIS_SHARED(unsigned char, big, [kBigStatic]);
    big[threadIdx.x] = static_cast<unsigned char>(threadIdx.x);
    __syncthreads();
    out[threadIdx.x] = big[blockDim.x - 1 - threadIdx.x];
}

// The same, for the launches that set cudaFuncAttributeMaxDynamicSharedMemorySize (an attribute
// stays set for the process).
__global__ void bigStaticOptInKernel(int* out)
{
    QIS_SHARED(unsigned char, big, [kBigStatic]);
    big[threadIdx.x] = 1;
    out[threadIdx.x] = big[threadIdx.x];
}

struct __align__(128) AlignedQuad
{
    float v[4];
};

// A byte, then a 128-byte aligned record: where the block's variables and its dynamic shared memory lie.
__global__ void placesKernel(std::uintptr_t* out)
{
    QIS_SHARED(char, flag);
    QIS_SHARED(AlignedQuad, quad);
    flag = 1;
    quad.v[0] = 2.0f;
    out[0] = reinterpret_cast<std::uintptr_t>(&flag);
    out[1] = reinterpret_cast<std::uintptr_t>(&quad);
    out[2] = reinterpret_cast<std::uintptr_t>(qis::gpu::dynamicShared<char>());
}

#if defined(CUDACPU_FILL_ALLOCATIONS)
// Reads its variable before any thread of the block writes it, then writes it.
__global__ void readBeforeWriteKernel(unsigned* firstRead)
{
    QIS_SHARED(unsigned, value);
    firstRead[blockIdx.x] = value;
    value = blockIdx.x;
}
#endif

__global__ void noStaticKernel(int* out)
{
    out[0] = 1;
}

// A QIS_SHARED in a __device__ function belongs to no kernel: the block that reaches it fails.
__device__ void declaresOutsideItsKernel(int* out)
{
    QIS_SHARED(int, stray);
    stray = 1;
    out[0] = stray;
}

__global__ void callsOutsideDeclaration(int* out)
{
    declaresOutsideItsKernel(out);
}

cudaError_t launchBig(std::size_t dynamicBytes, int* out)
{
    return qis::gpu::launch<bigStaticKernel>(dim3(1), dim3(64), dynamicBytes, nullptr, out);
}
cudaError_t launchBigOptIn(std::size_t dynamicBytes, int* out)
{
    return qis::gpu::launch<bigStaticOptInKernel>(dim3(1), dim3(64), dynamicBytes, nullptr, out);
}

class StaticSharedTest : public GpuTest {};

// The size of the thread-local block of the program itself, which holds the test kernels.
std::size_t programThreadLocalBytes()
{
    std::size_t bytes = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* result) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_TLS)
                    *static_cast<std::size_t*>(result) = info->dlpi_phdr[i].p_memsz;
            }
            return 1; // the program comes first
        },
        &bytes);
    return bytes;
}

TEST(StaticShared, TheKernelsSharedArraysAreNoThreadLocalData)
{
    // The big kernels alone declare 40 KiB each.
    EXPECT_LT(programThreadLocalBytes(), 32u * 33u * sizeof(float));
}

TEST_F(StaticSharedTest, AKernelReportsItsOwnStaticBytes)
{
    // The launches in this file name the kernels, which ties them to their layouts when the
    // program starts; noStaticKernel is never named.
    const struct {
        const void* kernel;
        std::size_t bytes;
    } cases[] = {{reinterpret_cast<const void*>(bigStaticKernel), kBigStatic},
                 {reinterpret_cast<const void*>(placesKernel), 256}, // the byte, padding to 128, 128 bytes
                 {reinterpret_cast<const void*>(noStaticKernel), 0}};
    for (const auto& c : cases) {
        cudaFuncAttributes attributes{};
        ASSERT_CUDA_OK(cudaFuncGetAttributes(&attributes, c.kernel));
        EXPECT_EQ(attributes.sharedSizeBytes, c.bytes);
        EXPECT_EQ(static_cast<std::size_t>(attributes.maxDynamicSharedSizeBytes), 48 * 1024 - c.bytes);
    }
}

TEST_F(StaticSharedTest, StaticAndDynamicBytesTogetherAreHeldToTheBlockLimit)
{
    DeviceBuffer<int> out(64);
    const struct {
        std::size_t dynamicBytes;
        cudaError_t launch;
    } cases[] = {
        {8 * 1024, cudaSuccess},                       // 48 KiB in all
        {8 * 1024 + 1, cudaErrorInvalidConfiguration}, // one byte past the limit
        {16 * 1024, cudaErrorInvalidConfiguration},
        {~std::size_t{0}, cudaErrorInvalidConfiguration}, // no wrap of the sum
    };
    for (const auto& c : cases) {
        EXPECT_EQ(launchBig(c.dynamicBytes, out.get()), c.launch) << c.dynamicBytes;
        EXPECT_EQ(cudaGetLastError(), c.launch);
    }
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::vector<int> got = out.download();
    EXPECT_EQ(got[0], 63);
    EXPECT_EQ(got[63], 0);
}

TEST_F(StaticSharedTest, TheOptInAttributeAndTheStaticBytesAreHeldToTheOptInLimit)
{
    DeviceBuffer<int> out(64);
    const auto kernel = reinterpret_cast<const void*>(bigStaticOptInKernel);
    cudaDeviceProp p{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, 0));
    const int most = static_cast<int>(p.sharedMemPerBlockOptin - kBigStatic);
    EXPECT_EQ(cudaFuncSetAttribute(kernel, cudaFuncAttributeMaxDynamicSharedMemorySize, most + 1),
              cudaErrorInvalidValue);
    cudaGetLastError();
    ASSERT_CUDA_OK(cudaFuncSetAttribute(kernel, cudaFuncAttributeMaxDynamicSharedMemorySize, 16 * 1024));
    EXPECT_CUDA_OK(launchBigOptIn(16 * 1024, out.get()));
    EXPECT_EQ(launchBigOptIn(16 * 1024 + 1, out.get()), cudaErrorInvalidConfiguration);
    cudaGetLastError();
    ASSERT_CUDA_OK(cudaFuncSetAttribute(kernel, cudaFuncAttributeMaxDynamicSharedMemorySize, most));
    EXPECT_CUDA_OK(launchBigOptIn(static_cast<std::size_t>(most), out.get()));
    cudaFuncAttributes attributes{};
    ASSERT_CUDA_OK(cudaFuncGetAttributes(&attributes, bigStaticOptInKernel));
    EXPECT_EQ(attributes.maxDynamicSharedSizeBytes, most);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    EXPECT_EQ(out.download()[5], 1);
}

TEST_F(StaticSharedTest, ABlockHoldsItsOwnKernelsVariablesAlignedAsDeclared)
{
    // The program's other kernels declare more than 80 KiB; this block holds 256 bytes, then its
    // dynamic shared memory.
    DeviceBuffer<std::uintptr_t> out(3);
    ASSERT_CUDA_OK(qis::gpu::launch<placesKernel>(dim3(1), dim3(1), 16, nullptr, out.get()));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::vector<std::uintptr_t> got = out.download();
    EXPECT_EQ(got[1] % 128, 0u);
    EXPECT_EQ(got[1] - got[0], 128u);
    EXPECT_EQ(got[2] - got[0], 256u);
}

TEST_F(StaticSharedTest, EachBlockStartsWithItsStaticVariablesFilledInTestBuilds)
{
#if defined(CUDACPU_FILL_ALLOCATIONS)
    constexpr unsigned kBlocks = 64;
    DeviceBuffer<unsigned> firstRead(kBlocks);
    ASSERT_CUDA_OK(qis::gpu::launch<readBeforeWriteKernel>(dim3(kBlocks), dim3(1), 0, nullptr, firstRead.get()));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    for (const unsigned value : firstRead.download())
        EXPECT_EQ(value, 0xFFFFFFFFu);
#else
    GTEST_SKIP() << "blocks start filled only in builds with CUDACPU_FILL_ALLOCATIONS";
#endif
}

TEST_F(StaticSharedTest, ADeclarationOutsideTheRunningKernelFailsItsBlock)
{
    DeviceBuffer<int> out(1);
    ASSERT_CUDA_OK(cudaMemset(out.get(), 0, sizeof(int)));
    testing::internal::CaptureStderr();
    ASSERT_CUDA_OK(qis::gpu::launch<callsOutsideDeclaration>(dim3(1), dim3(32), 0, nullptr, out.get()));
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("declaresOutsideItsKernel"), std::string::npos);
    cudacpu::testing::reset();
    EXPECT_EQ(out.download()[0], 0);
}

TEST_F(StaticSharedTest, NamesakeKernelsOfTwoFilesEachHaveTheRoomOfTheLargerArray)
{
    // Each fills its whole array and copies it out; a block with the smaller room writes past it.
    const struct {
        cudaError_t (*launch)(int*, int);
        const void* kernel;
        int values;
    } cases[] = {{testkernels::smallNamesake, testkernels::smallNamesakeKernel(), testkernels::kSmallNamesakeValues},
                 {testkernels::largeNamesake, testkernels::largeNamesakeKernel(), testkernels::kLargeNamesakeValues}};
    for (const auto& c : cases) {
        DeviceBuffer<int> out(static_cast<std::size_t>(c.values));
        ASSERT_CUDA_OK(c.launch(out.get(), 64));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        const std::vector<int> got = out.download();
        for (int i = 0; i < c.values; ++i)
            ASSERT_EQ(got[static_cast<std::size_t>(i)], i * 3 + 1) << c.values << " values, at " << i;
        cudaFuncAttributes attributes{};
        ASSERT_CUDA_OK(cudaFuncGetAttributes(&attributes, c.kernel));
        EXPECT_EQ(attributes.sharedSizeBytes, testkernels::kLargeNamesakeValues * sizeof(int));
    }
}

} // namespace
