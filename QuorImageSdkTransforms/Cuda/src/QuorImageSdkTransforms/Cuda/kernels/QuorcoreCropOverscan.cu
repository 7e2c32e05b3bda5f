// The QUORCORE proxy crop of the base image and the mirrored overscan of the output.
#include "QuorImageSdkTransforms/Cuda/kernels/PitchedRows.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreKernelSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

namespace {

struct CropWindow {
    int srcLeft;
    int srcTop;
    int srcRight;
    int srcBottom;
    int padLeft;
    int padTop;
};

// One thread per base pixel; only those inside the source window write.
template <bool Dither>
__global__ void ditherCrop_kernel(const uint16_t* input, float* output, const NoiseEntry* noise,
                                  const uint16_t* lineOffsets, int inputPitch, int outputPitch, CropWindow window,
                                  DitherParams dither)
{
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (x < window.srcLeft || x >= window.srcRight || y < window.srcTop || y >= window.srcBottom) {
        return;
    }
    const uint16_t* sample = input + pitchedRowOffset(y, inputPitch / 2) + 3 * x;
    float pixel[3];
    basePixel<Dither>(sample, x, y, noise, lineOffsets, dither, pixel);
    float* target = output + pitchedRowOffset(window.padTop - window.srcTop + y, outputPitch / 4) +
                    3 * (window.padLeft - window.srcLeft + x);
    for (int c = 0; c < kColorChannels; ++c) {
        target[c] = pixel[c];
    }
}

// Thread x runs over the left pad columns, then the right ones; thread y over the rows.
__global__ void createOverscanSide_kernel(float* image, int pitch, int width, int height, int left, int right)
{
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (y >= height || x >= left + right) {
        return;
    }
    int target = 0;
    int source = 0;
    if (x < left) {
        target = left - 1 - x;
        source = left + 1 + x;
    } else {
        const int k = x - left + 1;
        const int lastInside = width - 1 - right;
        target = lastInside + k;
        source = lastInside - k;
    }
    float* row = image + pitchedRowOffset(y, pitch);
    for (int c = 0; c < kColorChannels; ++c) {
        row[3 * target + c] = row[3 * source + c];
    }
}

// Thread x runs over the floats of a row, thread y over the top pad rows, then the bottom ones.
__global__ void createOverscanTop_kernel(float* image, int pitch, int height, int top, int bottom)
{
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (x >= pitch || y >= top + bottom) {
        return;
    }
    int target = 0;
    int source = 0;
    if (y < top) {
        target = y;
        source = 2 * top - y;
    } else {
        const int k = y - top + 1;
        const int lastInside = height - 1 - bottom;
        target = lastInside + k;
        source = lastInside - k;
    }
    image[pitchedRowOffset(target, pitch) + x] = image[pitchedRowOffset(source, pitch) + x];
}

unsigned int blocksFor(int count, unsigned int blockSize)
{
    return (static_cast<unsigned int>(count) + blockSize - 1) / blockSize;
}

} // namespace

void launchDitherCrop(const uint16_t* input, float* output, const NoiseEntry* noise, const uint16_t* lineOffsets,
                      int inputPitch, int outputPitch, int srcLeft, int srcTop, int srcRight, int srcBottom,
                      int padLeft, int padTop, const DitherParams& dither, bool ditherEnabled, int width, int height,
                      cudaStream_t stream)
{
    const dim3 block(32, 8);
    const dim3 grid(blocksFor(width, block.x), blocksFor(height, block.y));
    const CropWindow window{srcLeft, srcTop, srcRight, srcBottom, padLeft, padTop};
    if (ditherEnabled) {
        qis::gpu::launch<ditherCrop_kernel<true>>(grid, block, 0, stream, input, output, noise, lineOffsets, inputPitch,
                                                  outputPitch, window, dither);
    } else {
        qis::gpu::launch<ditherCrop_kernel<false>>(grid, block, 0, stream, input, output, noise, lineOffsets,
                                                   inputPitch, outputPitch, window, dither);
    }
}

void launchOverscanSide(float* image, int pitch, int width, int height, int padLeft, int padRight, cudaStream_t stream)
{
    const dim3 block(8, 32);
    const dim3 grid(blocksFor(padLeft + padRight, block.x), blocksFor(height, block.y));
    qis::gpu::launch<createOverscanSide_kernel>(grid, block, 0, stream, image, pitch, width, height, padLeft, padRight);
}

void launchOverscanTop(float* image, int pitch, int height, int padTop, int padBottom, cudaStream_t stream)
{
    const dim3 block(32, 8);
    const dim3 grid(blocksFor(pitch, block.x), blocksFor(padTop + padBottom, block.y));
    qis::gpu::launch<createOverscanTop_kernel>(grid, block, 0, stream, image, pitch, height, padTop, padBottom);
}

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
