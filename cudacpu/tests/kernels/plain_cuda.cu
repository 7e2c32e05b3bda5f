// Kernels written in plain CUDA, as programs outside the project write them: static __shared__
// variables (arrays, scalars, one at file scope, one in a __device__ function) and launches
// through cudaLaunchKernel.
#include "plain_cuda.h"

namespace {

// Blocks of this many threads sum their part.
constexpr unsigned kSumBlock = 256;

__shared__ float fileScopeTotal;

// The sum of every thread's value, the same in every thread of the block: warp sums in shared
// memory, then the first warp adds them.
__device__ float blockTotal(float value)
{
    __shared__ float warpSums[kSumBlock / 32];
    for (int offset = 16; offset > 0; offset /= 2)
        value += __shfl_down_sync(0xffffffffu, value, offset);
    if (threadIdx.x % 32 == 0)
        warpSums[threadIdx.x / 32] = value;
    __syncthreads();
    if (threadIdx.x == 0) {
        float total = 0.0f;
        for (unsigned w = 0; w < kSumBlock / 32; ++w)
            total += warpSums[w];
        fileScopeTotal = total;
    }
    __syncthreads();
    return fileScopeTotal;
}

// sums[b] is the sum of block b's values, by a tree in shared memory and by warp sums.
__global__ void blockSumKernel(const float* in, float* treeSums, float* warpSums, unsigned n)
{
    __shared__ float partial[kSumBlock];
    const unsigned i = blockIdx.x * kSumBlock + threadIdx.x;
    const float value = i < n ? in[i] : 0.0f;
    partial[threadIdx.x] = value;
    __syncthreads();
    for (unsigned stride = kSumBlock / 2; stride > 0; stride /= 2) {
        if (threadIdx.x < stride)
            partial[threadIdx.x] += partial[threadIdx.x + stride];
        __syncthreads();
    }
    const float total = blockTotal(value);
    if (threadIdx.x == 0) {
        treeSums[blockIdx.x] = partial[0];
        warpSums[blockIdx.x] = total;
    }
}

// out (height x width) is in (width x height) transposed, through a padded 32 x 32 tile.
__global__ void transposeKernel(const float* in, float* out, unsigned width, unsigned height)
{
    __shared__ float tile[32][33];
    unsigned x = blockIdx.x * 32 + threadIdx.x;
    unsigned y = blockIdx.y * 32 + threadIdx.y;
    for (unsigned r = 0; r < 32; r += blockDim.y) {
        if (x < width && y + r < height)
            tile[threadIdx.y + r][threadIdx.x] = in[(y + r) * width + x];
    }
    __syncthreads();
    x = blockIdx.y * 32 + threadIdx.x;
    y = blockIdx.x * 32 + threadIdx.y;
    for (unsigned r = 0; r < 32; r += blockDim.y) {
        if (x < height && y + r < width)
            out[(y + r) * height + x] = tile[threadIdx.x][threadIdx.y + r];
    }
}

// bins[v % 16] counts the values v; counted is the number of values.
__global__ void histogramKernel(const unsigned* in, unsigned n, unsigned* bins, unsigned* counted)
{
    __shared__ unsigned localBins[16];
    __shared__ unsigned localCount;
    if (threadIdx.x < 16)
        localBins[threadIdx.x] = 0;
    if (threadIdx.x == 0)
        localCount = 0;
    __syncthreads();
    for (unsigned i = blockIdx.x * blockDim.x + threadIdx.x; i < n; i += gridDim.x * blockDim.x) {
        atomicAdd(&localBins[in[i] % 16], 1u);
        atomicAdd(&localCount, 1u);
    }
    __syncthreads();
    if (threadIdx.x < 16)
        atomicAdd(&bins[threadIdx.x], localBins[threadIdx.x]);
    if (threadIdx.x == 0)
        atomicAdd(counted, localCount);
}

} // namespace

cudaError_t plainBlockSums(const float* in, float* treeSums, float* warpSums, unsigned n, unsigned* blocks)
{
    *blocks = (n + kSumBlock - 1) / kSumBlock;
    void* args[] = {&in, &treeSums, &warpSums, &n};
    return cudaLaunchKernel(blockSumKernel, dim3(*blocks), dim3(kSumBlock), args, 0, nullptr);
}

cudaError_t plainTranspose(const float* in, float* out, unsigned width, unsigned height)
{
    void* args[] = {&in, &out, &width, &height};
    return cudaLaunchKernel(transposeKernel, dim3((width + 31) / 32, (height + 31) / 32), dim3(32, 8), args, 0,
                            nullptr);
}

cudaError_t plainHistogram(const unsigned* in, unsigned n, unsigned* bins, unsigned* counted)
{
    void* args[] = {&in, &n, &bins, &counted};
    return cudaLaunchKernel(histogramKernel, dim3(4), dim3(96), args, 0, nullptr);
}
