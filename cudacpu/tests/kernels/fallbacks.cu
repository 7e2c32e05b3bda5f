#include "gpu_portable.h"
#include "test_kernels.h"

namespace testkernels {
namespace {

__global__ void reverseFlaggedBlocksKernel(const int* in, const int* flags, int* out)
{
    QIS_SHARED(int, buffer, [kFlaggedBlock]);
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    if (flags[blockIdx.x] == 0) {
        out[i] = in[i];
        return;
    }
    buffer[threadIdx.x] = in[i];
    __syncthreads();
    out[i] = buffer[blockDim.x - 1 - threadIdx.x];
}

__global__ void lateBarrierKernel(int* counts, int* tickets, int* order, int firstWaiting)
{
    const int t = threadIdx.x;
    if (t < firstWaiting)
        return;
    order[blockIdx.x * blockDim.x + t] = atomicAdd(&tickets[blockIdx.x], 1);
    const int count = __syncthreads_count(1);
    if (t == firstWaiting)
        counts[blockIdx.x] = count;
}

} // namespace

cudaError_t reverseFlaggedBlocks(const int* in, const int* flags, int* out, int blocks, cudaStream_t stream,
                                 Launch launch)
{
    if (launch == Launch::ByAddress) {
        void* args[] = {&in, &flags, &out};
        return cudaLaunchKernel(reverseFlaggedBlocksKernel, dim3(blocks), dim3(kFlaggedBlock), args, 0, stream);
    }
    return qis::gpu::launch<reverseFlaggedBlocksKernel>(dim3(blocks), dim3(kFlaggedBlock), 0, stream, in, flags, out);
}

cudaError_t lateBarrier(int* counts, int* tickets, int* order, int blocks, int blockSize, int firstWaiting,
                        cudaStream_t stream)
{
    return qis::gpu::launch<lateBarrierKernel>(dim3(blocks), dim3(blockSize), 0, stream, counts, tickets, order,
                                               firstWaiting);
}

} // namespace testkernels
