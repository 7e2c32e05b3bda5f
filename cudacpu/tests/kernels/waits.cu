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

} // namespace testkernels
