#include "gpu_portable.h"
#include "test_kernels.h"

namespace testkernels {
namespace {

__global__ void waitForFlagKernel(int* flag)
{
    // An atomic read, so that the host's store is seen without a fence.
    while (atomicAdd(flag, 0) == 0) {
    }
}

__global__ void writeAfterFlagKernel(int* flag, int* out, int value)
{
    while (atomicAdd(flag, 0) == 0) {
    }
    *out = value;
}

__global__ void emptyKernel() {}

// A megabyte of local memory: a GPU thread may have it, a fiber stack of the CPU stand-in may not.
constexpr int kLocalBytes = 1024 * 1024;

__global__ void largeLocalArrayKernel(unsigned char* out)
{
    volatile unsigned char local[kLocalBytes];
    for (int i = 0; i < kLocalBytes; i += 4096)
        local[i] = static_cast<unsigned char>(i >> 12);
    *out = local[kLocalBytes - 4096];
}

} // namespace

cudaError_t waitForFlag(int* flag, int blocks, int blockSize, cudaStream_t stream)
{
    return qis::gpu::launch<waitForFlagKernel>(dim3(blocks), dim3(blockSize), 0, stream, flag);
}

cudaError_t writeAfterFlag(int* flag, int* out, int value, cudaStream_t stream)
{
    return qis::gpu::launch<writeAfterFlagKernel>(dim3(1), dim3(1), 0, stream, flag, out, value);
}

cudaError_t emptyBlocks(int blocks, int blockSize, cudaStream_t stream)
{
    return qis::gpu::launch<emptyKernel>(dim3(blocks), dim3(blockSize), 0, stream);
}

cudaError_t largeLocalArray(unsigned char* out, cudaStream_t stream)
{
    return qis::gpu::launch<largeLocalArrayKernel>(dim3(1), dim3(1), 0, stream, out);
}

} // namespace testkernels
