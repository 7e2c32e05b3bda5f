#include "gpu_portable.h"
#include "test_kernels.h"

namespace testkernels {
namespace {

__global__ void sharedSumsKernel(int* sums)
{
    int* partial = qis::gpu::dynamicShared<int>();
    const unsigned t = threadIdx.x;
    partial[t] = static_cast<int>(blockIdx.x + t);
    __syncthreads();
    for (unsigned half = blockDim.x / 2; half > 0; half /= 2) {
        if (t < half)
            partial[t] += partial[t + half];
        __syncthreads();
    }
    if (t == 0)
        sums[blockIdx.x] = partial[0];
}

__global__ void spinAfterBarrierKernel(int* flag, int* passed)
{
    int* counted = qis::gpu::dynamicShared<int>();
    if (threadIdx.x == 0)
        *counted = 0;
    __syncthreads();
    // Whichever thread goes on first counts the block.
    if (atomicExch(counted, 1) == 0)
        atomicAdd(passed, 1);
    while (atomicAdd(flag, 0) == 0) {
    }
}

__global__ void arriveAndSpinKernel(int* arrived, int* giveUp)
{
    if (threadIdx.x == 0) {
        atomicAdd(arrived, 1);
        while (atomicAdd(arrived, 0) < static_cast<int>(gridDim.x) && atomicAdd(giveUp, 0) == 0) {
        }
    }
    __syncthreads();
}

// Calls itself `depth` times with a page of locals in each frame: a megabyte at depth 256, more
// than a thread's stack of the CPU stand-in holds. Only the thread that calls it takes the frames.
__device__ int deepFrames(int depth)
{
    volatile unsigned char local[4096];
    local[0] = static_cast<unsigned char>(depth);
    if (depth == 0)
        return local[0];
    return deepFrames(depth - 1) + local[0];
}

__global__ void overflowAfterBarrierKernel(int* out, unsigned who)
{
    __syncthreads();
    if (threadIdx.x == who)
        *out = deepFrames(256);
}

} // namespace

cudaError_t sharedSums(int* sums, int blocks, int blockSize, cudaStream_t stream)
{
    const size_t bytes = static_cast<size_t>(blockSize) * sizeof(int);
    return qis::gpu::launch<sharedSumsKernel>(dim3(blocks), dim3(blockSize), bytes, stream, sums);
}

cudaError_t spinAfterBarrier(int* flag, int* passed, int blockSize, cudaStream_t stream)
{
    return qis::gpu::launch<spinAfterBarrierKernel>(dim3(1), dim3(blockSize), sizeof(int), stream, flag, passed);
}

cudaError_t arriveAndSpin(int* arrived, int* giveUp, int blocks, int blockSize, cudaStream_t stream)
{
    return qis::gpu::launch<arriveAndSpinKernel>(dim3(blocks), dim3(blockSize), 0, stream, arrived, giveUp);
}

cudaError_t overflowAfterBarrier(int* out, unsigned who, cudaStream_t stream)
{
    return qis::gpu::launch<overflowAfterBarrierKernel>(dim3(1), dim3(1024), 0, stream, out, who);
}

} // namespace testkernels
