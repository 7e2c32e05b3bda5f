// Host entry points of the test kernels; the kernels themselves are CUDA source (.cu) built by
// whichever GPU backend is selected.
#pragma once

#include <cuda_runtime.h>

namespace testkernels {

inline constexpr int kReduceBlock = 256;
// blockSums[b] = sum of in[b*256 .. b*256+255] (missing elements count 0), tree reduction in shared memory.
cudaError_t blockSums(const float* in, float* blockSums, int n, cudaStream_t stream);
// out (height x width) = transpose of in (width x height), through 32x32 shared tiles.
cudaError_t transpose(const float* in, float* out, int width, int height, cudaStream_t stream);
// Per warp: scan = inclusive prefix sum, first = the warp's lane 0 value, odd = ballot of odd values.
cudaError_t warpScan(const int* in, int* scan, int* first, unsigned* odd, int n, cudaStream_t stream);
// One warp, lane value 100 + lane: out[lane * 5 + k] for k = __shfl_sync(srcLane 13), __shfl_up_sync(3),
// __shfl_down_sync(3), __shfl_xor_sync(9), all with width 8, then __ballot_sync of odd lanes over the
// member mask 0xffff (lanes 16 to 31 write 0 there).
cudaError_t shuffleWidths(int* out, cudaStream_t stream);
// bins[v] += count of bytes equal to v, with per-block shared histograms.
cudaError_t histogram(const unsigned char* in, int n, unsigned* bins, cudaStream_t stream);
// Reverses each block of `blockSize` ints through dynamic shared memory.
cudaError_t reverseBlocks(const int* in, int* out, int n, int blockSize, cudaStream_t stream);
// Per block of `blockSize` threads: counts[b] = {__syncthreads_count, _and, _or} of (value > threshold),
// after threads with index >= live have returned early.
cudaError_t barrierVotes(const int* in, int* counts, int n, int blockSize, int live, int threshold,
                         cudaStream_t stream);
// out = in * gain + offset per pixel, with 64 x 4 blocks.
cudaError_t scalePixels(const float* in, float* out, int width, int height, float gain, float offset,
                        cudaStream_t stream);
// One block: threads below `live` write __activemask() from one call site for odd threads and
// another for even ones; the others return first.
cudaError_t divergedActiveMasks(unsigned* out, int blockSize, int live, cudaStream_t stream);
// Per thread t (linear index in its block of n threads) of each block b: acc = t + 1000 b and
// mix = {t, 2t+1, 3t+2, 4t+3}; then for r < rounds: v = acc of thread (t + r + 1) % n (all threads
// publish before any reads), plus v of lane t ^ 1 when `shuffle` and r % 4 == 1; acc = acc * 3 + v +
// mix[r % 4]; mix[r % 4] ^= acc. out[(b n + t) * 3 + k] = {acc, xor of mix, threadIdx packed as
// x | y << 8 | z << 16}. With `shuffle`, n must be a multiple of 32.
cudaError_t barrierRounds(unsigned* out, dim3 block, int blocks, int rounds, bool shuffle, cudaStream_t stream);
// Lane 0 of each warp waits at a warp shuffle while the other lanes wait at a block barrier.
cudaError_t mismatchedBarrier(int* out, cudaStream_t stream);
inline constexpr int kFlaggedBlock = 128;
// How a kernel is launched: named at compile time (qis::gpu::launch), or by its address alone
// through cudaLaunchKernel.
enum class Launch { CompiledIn, ByAddress };
// Blocks of 128 ints: out = in where flags[block] is 0, else the block reversed through shared memory
// behind a barrier.
cudaError_t reverseFlaggedBlocks(const int* in, const int* flags, int* out, int blocks, cudaStream_t stream,
                                 Launch launch = Launch::CompiledIn);
// Threads below `firstWaiting` return at once; the others take the next ticket of their block
// (order[global thread] = tickets[block]++, tickets starting at 0) and wait at
// __syncthreads_count(1), whose result thread `firstWaiting` writes to counts[block].
cudaError_t lateBarrier(int* counts, int* tickets, int* order, int blocks, int blockSize, int firstWaiting,
                        cudaStream_t stream);
// Kernels whose result depends on the order a block's threads run in, each through dynamic shared
// memory of `blockSize` ints:
enum class Race {
    ReadNeighbour,     // out[t] = the slot thread t + 1 writes, read with no barrier between
    OverwriteReadSlot, // after a barrier, out[t] = slot t + 1, which thread t + 1 then overwrites
    ReadAfterShuffle   // after a warp shuffle, out[t] = the slot lane t ^ 1 writes (blockSize % 32 == 0)
};
cudaError_t racyBlocks(Race race, const int* in, int* out, int blocks, int blockSize, cudaStream_t stream);
// totals[b] = {sum, count of odd values, count of values above `threshold`} of block b's values,
// through warp shuffles, ballots, barriers and __syncthreads_count. blockSize is a multiple of 32.
cudaError_t blockTotals(const int* in, int* totals, int blocks, int blockSize, int threshold, cudaStream_t stream);
// Every thread of `blocks` blocks waits until *flag (device memory or mapped host memory) is not 0.
cudaError_t waitForFlag(int* flag, int blocks, int blockSize, cudaStream_t stream);
// One thread waits until *flag is not 0, then writes `value` to *out.
cudaError_t writeAfterFlag(int* flag, int* out, int value, cudaStream_t stream);
// Blocks whose threads do nothing.
cudaError_t emptyBlocks(int blocks, int blockSize, cudaStream_t stream);
// One thread that fills a local array of a megabyte, more than a fiber stack of the CPU stand-in
// holds, and stores one of its bytes to *out.
cudaError_t largeLocalArray(unsigned char* out, cudaStream_t stream);
// sums[b] = the sum of b + t over the threads t of block b, reduced through shared memory with a
// barrier at every step. blockSize is a power of two.
cudaError_t sharedSums(int* sums, int blocks, int blockSize, cudaStream_t stream);
// One block whose threads pass a barrier, the first of them to go on adds 1 to *passed (mapped
// host memory), and then each waits until *flag is not 0.
cudaError_t spinAfterBarrier(int* flag, int* passed, int blockSize, cudaStream_t stream);
// A persistent grid: each block's first thread counts the block in at `arrived`, then spins until all
// `blocks` have, or until `giveUp` is set; the other threads then pass a barrier.
cudaError_t arriveAndSpin(int* arrived, int* giveUp, int blocks, int blockSize, cudaStream_t stream);
// One block of 1024 threads that pass a barrier, after which thread `who` calls down a megabyte
// of frames (more than a fiber stack of the CPU stand-in holds) and stores a number to *out.
cudaError_t overflowAfterBarrier(int* out, unsigned who, cudaStream_t stream);
// Launches scalePixels with an explicit configuration, to test the configuration checks.
cudaError_t scaleWithConfig(float* data, dim3 grid, dim3 block, size_t sharedBytes, cudaStream_t stream);

// Texture reads at coordinates (x, y, z) into one float4 per coordinate (unused components 0).
enum class Fetch {
    Fetch1D,            // tex1Dfetch<float>
    Fetch1DNormalized2, // tex1Dfetch<float2>
    Tex1D,              // tex1D<float>
    Tex2D,              // tex2D<float>
    Tex3D,              // tex3D<float>
    Tex2DNormalized4,   // tex2D<float4>
    Tex2DElement4,      // tex2D<uchar4>
    Fetch1DInt          // tex1Dfetch<int>
};
cudaError_t sampleTexture(cudaTextureObject_t tex, Fetch fetch, const float4* coords, float4* out, int n,
                          cudaStream_t stream);

} // namespace testkernels
