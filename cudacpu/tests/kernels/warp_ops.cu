#include "gpu_portable.h"
#include "test_kernels.h"

namespace testkernels {
namespace {

__global__ void warpScanKernel(const int* in, int* scan, int* first, unsigned* odd, int n)
{
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    const int lane = threadIdx.x % 32;
    const int value = i < n ? in[i] : 0;
    int sum = value;
    for (int offset = 1; offset < 32; offset *= 2) {
        int up = __shfl_up_sync(0xffffffffu, sum, offset);
        if (lane >= offset)
            sum += up;
    }
    const int broadcast = __shfl_sync(0xffffffffu, value, 0);
    const unsigned oddLanes = __ballot_sync(0xffffffffu, value & 1);
    if (i < n) {
        scan[i] = sum;
        first[i] = broadcast;
        odd[i] = oddLanes;
    }
}

__global__ void shuffleWidthsKernel(int* out)
{
    const int lane = threadIdx.x;
    const int value = 100 + lane;
    int* mine = out + lane * 5;
    mine[0] = __shfl_sync(0xffffffffu, value, 13, 8);
    mine[1] = __shfl_up_sync(0xffffffffu, value, 3, 8);
    mine[2] = __shfl_down_sync(0xffffffffu, value, 3, 8);
    mine[3] = __shfl_xor_sync(0xffffffffu, value, 9, 8);
    mine[4] = lane < 16 ? static_cast<int>(__ballot_sync(0x0000ffffu, lane & 1)) : 0;
}

__global__ void histogramKernel(const unsigned char* in, int n, unsigned* bins)
{
    QIS_SHARED(unsigned, local, [256]);
    for (int b = threadIdx.x; b < 256; b += blockDim.x)
        local[b] = 0;
    __syncthreads();
    for (int i = blockIdx.x * blockDim.x + threadIdx.x; i < n; i += blockDim.x * gridDim.x) {
        atomicAdd(&local[in[i]], 1u);
    }
    __syncthreads();
    for (int b = threadIdx.x; b < 256; b += blockDim.x) {
        if (local[b] != 0)
            atomicAdd(&bins[b], local[b]);
    }
}

__global__ void reverseKernel(const int* in, int* out, int n)
{
    int* buffer = qis::gpu::dynamicShared<int>();
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    buffer[threadIdx.x] = i < n ? in[i] : -1;
    __syncthreads();
    const int mirrored = buffer[blockDim.x - 1 - threadIdx.x];
    if (i < n)
        out[i] = mirrored;
}

__global__ void mismatchedBarrierKernel(int* out)
{
    if (threadIdx.x % 32 == 0) {
        out[threadIdx.x] = __shfl_sync(0xffffffffu, 1, 1);
    } else {
        __syncthreads();
    }
}

__global__ void activeMasksKernel(unsigned* out, int live)
{
    const int t = threadIdx.x;
    if (t >= live)
        return;
    if (t % 2 == 1) {
        out[t] = __activemask();
    } else {
        out[t] = __activemask();
    }
}

// Each thread carries an accumulator and a small local array through `rounds` rounds of: publish
// the accumulator, barrier, read another thread's, (every fourth round, with `shuffle`) add the
// value of the neighbouring lane, barrier, fold. A thread that resumes with another's registers,
// index or locals, or a barrier that lets a thread through early, changes the results.
__global__ void barrierRoundsKernel(unsigned* out, int rounds, int shuffle)
{
    unsigned* ring = qis::gpu::dynamicShared<unsigned>();
    const unsigned n = blockDim.x * blockDim.y * blockDim.z;
    const unsigned t = threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
    unsigned acc = t + 1000u * blockIdx.x;
    unsigned mix[4] = {t, 2 * t + 1, 3 * t + 2, 4 * t + 3};
    for (int r = 0; r < rounds; ++r) {
        ring[t] = acc;
        __syncthreads();
        unsigned v = ring[(t + static_cast<unsigned>(r) + 1) % n];
        if (shuffle && r % 4 == 1)
            v += __shfl_xor_sync(0xffffffffu, v, 1);
        __syncthreads();
        acc = acc * 3u + v + mix[r % 4];
        mix[r % 4] ^= acc;
    }
    const unsigned i = blockIdx.x * n + t;
    out[i * 3] = acc;
    out[i * 3 + 1] = mix[0] ^ mix[1] ^ mix[2] ^ mix[3];
    out[i * 3 + 2] = threadIdx.x | threadIdx.y << 8 | threadIdx.z << 16;
}

} // namespace

cudaError_t barrierRounds(unsigned* out, dim3 block, int blocks, int rounds, bool shuffle, cudaStream_t stream)
{
    const size_t bytes = static_cast<size_t>(block.x) * block.y * block.z * sizeof(unsigned);
    return qis::gpu::launch<barrierRoundsKernel>(dim3(blocks), block, bytes, stream, out, rounds, shuffle ? 1 : 0);
}

cudaError_t warpScan(const int* in, int* scan, int* first, unsigned* odd, int n, cudaStream_t stream)
{
    return qis::gpu::launch<warpScanKernel>(dim3((n + 127) / 128), dim3(128), 0, stream, in, scan, first, odd, n);
}

cudaError_t shuffleWidths(int* out, cudaStream_t stream)
{
    return qis::gpu::launch<shuffleWidthsKernel>(dim3(1), dim3(32), 0, stream, out);
}

cudaError_t histogram(const unsigned char* in, int n, unsigned* bins, cudaStream_t stream)
{
    return qis::gpu::launch<histogramKernel>(dim3(16), dim3(192), 0, stream, in, n, bins);
}

cudaError_t reverseBlocks(const int* in, int* out, int n, int blockSize, cudaStream_t stream)
{
    const size_t bytes = static_cast<size_t>(blockSize) * sizeof(int);
    if (bytes > 48 * 1024) {
        cudaError_t e =
            cudaFuncSetAttribute(reverseKernel, cudaFuncAttributeMaxDynamicSharedMemorySize, static_cast<int>(bytes));
        if (e != cudaSuccess)
            return e;
    }
    return qis::gpu::launch<reverseKernel>(dim3((n + blockSize - 1) / blockSize), dim3(blockSize), bytes, stream, in,
                                           out, n);
}

cudaError_t divergedActiveMasks(unsigned* out, int blockSize, int live, cudaStream_t stream)
{
    return qis::gpu::launch<activeMasksKernel>(dim3(1), dim3(blockSize), 0, stream, out, live);
}

cudaError_t mismatchedBarrier(int* out, cudaStream_t stream)
{
    return qis::gpu::launch<mismatchedBarrierKernel>(dim3(1), dim3(64), 0, stream, out);
}

} // namespace testkernels
