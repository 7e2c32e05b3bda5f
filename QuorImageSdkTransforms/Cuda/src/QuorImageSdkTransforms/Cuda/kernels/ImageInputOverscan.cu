// The mirrored overscan bands around an ImageInput image.
#include "QuorImageSdkTransforms/Cuda/kernels/ImageInputKernels.h"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::ImageInput {

namespace {

// Thread (x, y) fills column x of the left and right bands (left first) in row y. It also runs over
// the rows of the top and bottom bands, which their kernels then overwrite.
__global__ void createOverscanSide_kernel_SinglePlane(uint16_t* image, uint64_t pitch, uint32_t fullWidth,
                                                      uint32_t fullHeight, uint32_t padLeft, uint32_t padRight)
{
    const uint32_t x = blockIdx.x * blockDim.x + threadIdx.x;
    const uint32_t y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x >= padLeft + padRight || y >= fullHeight) {
        return;
    }
    uint16_t* row = image + uint64_t{y} * pitch;
    if (x < padLeft) {
        row[x] = row[2 * padLeft - x];
    } else {
        const uint32_t k = x - padLeft;
        row[fullWidth - padRight + k] = row[fullWidth - padRight - 2 - k];
    }
}

__global__ void createOverscanT_kernel_SinglePlane(uint16_t* image, uint64_t pitch, uint32_t fullWidth,
                                                   uint32_t /*fullHeight*/, uint32_t padTop)
{
    const uint32_t x = blockIdx.x * blockDim.x + threadIdx.x;
    const uint32_t y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x >= fullWidth || y >= padTop) {
        return;
    }
    image[uint64_t{y} * pitch + x] = image[uint64_t{2 * padTop - y} * pitch + x];
}

__global__ void createOverscanB_kernel_SinglePlane(uint16_t* image, uint64_t pitch, uint32_t fullWidth,
                                                   uint32_t fullHeight, uint32_t padBottom)
{
    const uint32_t x = blockIdx.x * blockDim.x + threadIdx.x;
    const uint32_t y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x >= fullWidth || y >= padBottom) {
        return;
    }
    const uint32_t firstBandRow = fullHeight - padBottom;
    image[uint64_t{firstBandRow + y} * pitch + x] = image[uint64_t{firstBandRow - 2 - y} * pitch + x];
}

uint32_t blocksFor(uint32_t count, uint32_t blockSize)
{
    return (count + blockSize - 1) / blockSize;
}

} // namespace

void launchImageInputOverscan(uint16_t* image, uint64_t pitch, uint32_t fullWidth, uint32_t fullHeight, uint32_t padTop,
                              uint32_t padBottom, uint32_t padLeft, uint32_t padRight, cudaStream_t stream)
{
    const uint64_t pitchInSamples = pitch / 2;
    if (padLeft + padRight > 0 && fullHeight > 0) {
        const dim3 block(4, 32);
        const dim3 grid(blocksFor(padLeft + padRight, block.x), blocksFor(fullHeight, block.y));
        qis::gpu::launch<createOverscanSide_kernel_SinglePlane>(grid, block, 0, stream, image, pitchInSamples,
                                                                fullWidth, fullHeight, padLeft, padRight);
    }
    const dim3 rowBlock(64, 2);
    if (padTop > 0 && fullWidth > 0) {
        const dim3 grid(blocksFor(fullWidth, rowBlock.x), blocksFor(padTop, rowBlock.y));
        qis::gpu::launch<createOverscanT_kernel_SinglePlane>(grid, rowBlock, 0, stream, image, pitchInSamples,
                                                             fullWidth, fullHeight, padTop);
    }
    if (padBottom > 0 && fullWidth > 0) {
        const dim3 grid(blocksFor(fullWidth, rowBlock.x), blocksFor(padBottom, rowBlock.y));
        qis::gpu::launch<createOverscanB_kernel_SinglePlane>(grid, rowBlock, 0, stream, image, pitchInSamples,
                                                             fullWidth, fullHeight, padBottom);
    }
}

} // namespace QuorImageSdkTransforms::Cuda::ImageInput
