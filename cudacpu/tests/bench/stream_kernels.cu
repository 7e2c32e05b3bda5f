// The kernels of the stream benchmark: plain CUDA through the portable header, so that the program
// builds against any version of the stand-in.
#include "stream_kernels.h"

#include "gpu_portable.h"

namespace streambench {
namespace {

__global__ void touchKernel(int* out)
{
    if (threadIdx.x == 0)
        out[blockIdx.x] += 1;
}

__global__ void blockSumsKernel(const float* in, float* sums)
{
    float* partial = qis::gpu::dynamicShared<float>();
    const unsigned t = threadIdx.x;
    partial[t] = in[blockIdx.x * blockDim.x + t];
    __syncthreads();
    for (unsigned half = blockDim.x / 2; half > 0; half /= 2) {
        if (t < half)
            partial[t] += partial[t + half];
        __syncthreads();
    }
    if (t == 0)
        sums[blockIdx.x] = partial[0];
}

__global__ void scaleKernel(float* data, int n, float gain)
{
    const int i = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    if (i < n)
        data[i] = data[i] * gain + 1.0f;
}

} // namespace

cudaError_t touch(int* out, cudaStream_t stream)
{
    return qis::gpu::launch<touchKernel>(dim3(1), dim3(32), 0, stream, out);
}

cudaError_t blockSums(const float* in, float* sums, int blocks, int blockSize, cudaStream_t stream)
{
    return qis::gpu::launch<blockSumsKernel>(dim3(blocks), dim3(blockSize), blockSize * sizeof(float), stream, in,
                                             sums);
}

cudaError_t scale(float* data, int n, float gain, cudaStream_t stream)
{
    return qis::gpu::launch<scaleKernel>(dim3((n + 255) / 256), dim3(256), 0, stream, data, n, gain);
}

} // namespace streambench
