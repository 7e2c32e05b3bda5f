#include "CopyFrameKernel.h"

#include "gpu_portable.h"

namespace TestSupport {

namespace {

__global__ void copyFrameKernel(const uint8_t* input, uint64_t inputPitch, uint8_t* output, uint64_t outputPitch,
                                uint32_t widthBytes, uint32_t height)
{
    const uint32_t x = blockIdx.x * blockDim.x + threadIdx.x;
    const uint32_t y = blockIdx.y;
    if (x < widthBytes && y < height) {
        output[y * outputPitch + x] = input[y * inputPitch + x];
    }
}

} // namespace

cudaError_t launchCopyFrame(const uint8_t* input, uint64_t inputPitch, uint8_t* output, uint64_t outputPitch,
                            uint32_t widthBytes, uint32_t height, dim3 block, cudaStream_t stream)
{
    const dim3 grid((widthBytes + block.x - 1) / block.x, height);
    return qis::gpu::launch<copyFrameKernel>(grid, block, 0, stream, input, inputPitch, output, outputPitch, widthBytes,
                                             height);
}

} // namespace TestSupport
