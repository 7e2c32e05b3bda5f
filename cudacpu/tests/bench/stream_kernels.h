// Host entry points of the stream benchmark's kernels.
#pragma once

#include <cuda_runtime.h>

namespace streambench {

// One block of 32 threads: out[0] += 1.
cudaError_t touch(int* out, cudaStream_t stream);
// sums[b] = the sum of block b's `blockSize` values of `in`, through shared memory with a barrier
// at every step (blockSize a power of two).
cudaError_t blockSums(const float* in, float* sums, int blocks, int blockSize, cudaStream_t stream);
// data = data * gain + 1 for n values.
cudaError_t scale(float* data, int n, float gain, cudaStream_t stream);

} // namespace streambench
