// A kernel that copies a pitched frame, for the tests of the renderer steps around kernels.
#pragma once

#include <cuda_runtime.h>

#include <cstdint>

namespace TestSupport {

// Copies height rows of widthBytes from input to output on stream, one thread a byte, with
// blocks of block threads in x.
cudaError_t launchCopyFrame(const uint8_t* input, uint64_t inputPitch, uint8_t* output, uint64_t outputPitch,
                            uint32_t widthBytes, uint32_t height, dim3 block, cudaStream_t stream);

} // namespace TestSupport
