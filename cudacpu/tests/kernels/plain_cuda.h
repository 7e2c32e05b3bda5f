// Launches of the plain CUDA kernels (plain_cuda.cu).
#pragma once

#include <cuda_runtime.h>

// treeSums[b] and warpSums[b]: the sum of block b's part of in[0, n), two ways; *blocks is how
// many blocks ran.
cudaError_t plainBlockSums(const float* in, float* treeSums, float* warpSums, unsigned n, unsigned* blocks);
// out (height x width) is in (width x height) transposed.
cudaError_t plainTranspose(const float* in, float* out, unsigned width, unsigned height);
// bins[k] counts the values v of in[0, n) with v % 16 == k; *counted adds n.
cudaError_t plainHistogram(const unsigned* in, unsigned n, unsigned* bins, unsigned* counted);
