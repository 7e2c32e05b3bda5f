#include "gpu_portable.h"
#include "test_kernels.h"

namespace testkernels {
namespace {

__global__ void blockSumKernel(const float* in, float* sums, int n)
{
    QIS_SHARED(float, partial, [kReduceBlock]);
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    partial[threadIdx.x] = i < n ? in[i] : 0.0f;
    __syncthreads();
    for (int stride = blockDim.x / 2; stride > 0; stride /= 2) {
        if (static_cast<int>(threadIdx.x) < stride)
            partial[threadIdx.x] += partial[threadIdx.x + stride];
        __syncthreads();
    }
    if (threadIdx.x == 0)
        sums[blockIdx.x] = partial[0];
}

__global__ void transposeKernel(const float* in, float* out, int width, int height)
{
    QIS_SHARED(float, tile, [32][33]);
    int x = blockIdx.x * 32 + threadIdx.x;
    int y = blockIdx.y * 32 + threadIdx.y;
    for (int j = 0; j < 32; j += 8) {
        if (x < width && y + j < height)
            tile[threadIdx.y + j][threadIdx.x] = in[(y + j) * width + x];
    }
    __syncthreads();
    x = blockIdx.y * 32 + threadIdx.x;
    y = blockIdx.x * 32 + threadIdx.y;
    for (int j = 0; j < 32; j += 8) {
        if (x < height && y + j < width)
            out[(y + j) * height + x] = tile[threadIdx.x][threadIdx.y + j];
    }
}

__global__ void barrierVoteKernel(const int* in, int* counts, int n, int live, int threshold)
{
    if (static_cast<int>(threadIdx.x) >= live)
        return;
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    const int vote = i < n && in[i] > threshold;
    __syncthreads();
    const int count = __syncthreads_count(vote);
    const int all = __syncthreads_and(vote);
    const int any = __syncthreads_or(vote);
    if (threadIdx.x == 0) {
        counts[blockIdx.x * 3 + 0] = count;
        counts[blockIdx.x * 3 + 1] = all;
        counts[blockIdx.x * 3 + 2] = any;
    }
}

} // namespace

cudaError_t blockSums(const float* in, float* sums, int n, cudaStream_t stream)
{
    const int blocks = (n + kReduceBlock - 1) / kReduceBlock;
    return qis::gpu::launch<blockSumKernel>(dim3(blocks), dim3(kReduceBlock), 0, stream, in, sums, n);
}

cudaError_t transpose(const float* in, float* out, int width, int height, cudaStream_t stream)
{
    dim3 grid((width + 31) / 32, (height + 31) / 32);
    return qis::gpu::launch<transposeKernel>(grid, dim3(32, 8), 0, stream, in, out, width, height);
}

cudaError_t barrierVotes(const int* in, int* counts, int n, int blockSize, int live, int threshold, cudaStream_t stream)
{
    const int blocks = (n + blockSize - 1) / blockSize;
    return qis::gpu::launch<barrierVoteKernel>(dim3(blocks), dim3(blockSize), 0, stream, in, counts, n, live,
                                               threshold);
}

} // namespace testkernels
