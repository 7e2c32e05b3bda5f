#include "gpu_portable.h"
#include "test_kernels.h"

namespace testkernels {
namespace {

// A race: a thread reads the slot its neighbour writes, with no barrier between.
__global__ void readNeighbourKernel(const int* in, int* out)
{
    int* slots = qis::gpu::dynamicShared<int>();
    const unsigned t = threadIdx.x;
    const unsigned i = blockIdx.x * blockDim.x + t;
    slots[t] = in[i];
    out[i] = slots[(t + 1) % blockDim.x];
}

// A race: after the barrier a thread overwrites its slot while its neighbour may still have to read
// it.
__global__ void overwriteReadSlotKernel(const int* in, int* out)
{
    int* slots = qis::gpu::dynamicShared<int>();
    const unsigned t = threadIdx.x;
    const unsigned i = blockIdx.x * blockDim.x + t;
    slots[t] = in[i];
    __syncthreads();
    const int v = slots[(t + 1) % blockDim.x];
    slots[t] = v + 1000;
    out[i] = v;
}

// A race: after a warp shuffle a lane reads the slot of lane ^ 1 with no __syncwarp() between.
__global__ void readAfterShuffleKernel(const int* in, int* out)
{
    int* slots = qis::gpu::dynamicShared<int>();
    const unsigned t = threadIdx.x;
    const unsigned i = blockIdx.x * blockDim.x + t;
    slots[t] = __shfl_sync(0xffffffffu, in[i], 0) + static_cast<int>(t % 32);
    out[i] = slots[t ^ 1];
}

// Correct: sum, odd values and values above `threshold` of each block (a multiple of 32 threads),
// through warp shuffles, ballots, shared memory behind barriers and __syncthreads_count.
__global__ void blockTotalsKernel(const int* in, int* totals, int threshold)
{
    QIS_SHARED(int, warpSums, [32]);
    QIS_SHARED(int, warpOdds, [32]);
    const unsigned t = threadIdx.x;
    const unsigned lane = t % 32;
    const unsigned warp = t / 32;
    const int v = in[blockIdx.x * blockDim.x + t];
    int sum = v;
    for (int offset = 16; offset > 0; offset /= 2)
        sum += __shfl_down_sync(0xffffffffu, sum, offset);
    const unsigned odd = __ballot_sync(0xffffffffu, v & 1);
    if (lane == 0) {
        warpSums[warp] = sum;
        warpOdds[warp] = __popc(odd);
    }
    const int above = __syncthreads_count(v > threshold);
    if (warp == 0) {
        const unsigned warps = blockDim.x / 32;
        int s = lane < warps ? warpSums[lane] : 0;
        int o = lane < warps ? warpOdds[lane] : 0;
        for (int offset = 16; offset > 0; offset /= 2) {
            s += __shfl_xor_sync(0xffffffffu, s, offset);
            o += __shfl_xor_sync(0xffffffffu, o, offset);
        }
        if (lane == 0) {
            totals[blockIdx.x * 3] = s;
            totals[blockIdx.x * 3 + 1] = o;
            totals[blockIdx.x * 3 + 2] = above;
        }
    }
    __syncthreads();
    // The first warp has read the partial sums: overwriting them now is safe in any order.
    if (lane == 0)
        warpSums[warp] = -1;
}

} // namespace

cudaError_t racyBlocks(Race race, const int* in, int* out, int blocks, int blockSize, cudaStream_t stream)
{
    const std::size_t shared = static_cast<std::size_t>(blockSize) * sizeof(int);
    switch (race) {
    case Race::ReadNeighbour:
        return qis::gpu::launch<readNeighbourKernel>(dim3(blocks), dim3(blockSize), shared, stream, in, out);
    case Race::OverwriteReadSlot:
        return qis::gpu::launch<overwriteReadSlotKernel>(dim3(blocks), dim3(blockSize), shared, stream, in, out);
    case Race::ReadAfterShuffle:
        return qis::gpu::launch<readAfterShuffleKernel>(dim3(blocks), dim3(blockSize), shared, stream, in, out);
    }
    return cudaErrorInvalidValue;
}

cudaError_t blockTotals(const int* in, int* totals, int blocks, int blockSize, int threshold, cudaStream_t stream)
{
    return qis::gpu::launch<blockTotalsKernel>(dim3(blocks), dim3(blockSize), 0, stream, in, totals, threshold);
}

} // namespace testkernels
