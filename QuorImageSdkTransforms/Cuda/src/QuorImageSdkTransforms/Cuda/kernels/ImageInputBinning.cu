// Proxy binning of the unpacked mosaic by 2 or by 4.
#include "QuorImageSdkTransforms/Cuda/kernels/ImageInputKernels.h"

#include "gpu_portable.h"

#include <cmath>

namespace QuorImageSdkTransforms::Cuda::ImageInput {

namespace {

constexpr uint32_t kBlockWidth = 32;
constexpr uint32_t kBlockHeight = 4;

// Thread (x, y) makes binned sample (x, y) from the taps of its own colour-filter phase in the
// 2n x 2n block of its 2 x 2 cell, weighted towards the corner where it lies. Pitches in samples.
__global__ void binning_kernel(const uint16_t* source, uint16_t* destination, uint64_t sourcePitch,
                               uint64_t destinationPitch, uint32_t sourceWidth, uint32_t sourceHeight,
                               uint32_t destinationX, uint32_t destinationY, uint32_t tapOffset, uint32_t binningSize,
                               uint32_t kernelSize, const float* kernel0, const float* kernel1, const float* kernel2,
                               const float* kernel3)
{
    const uint32_t x = blockIdx.x * kBlockWidth + threadIdx.x;
    const uint32_t y = blockIdx.y * kBlockHeight + threadIdx.y;
    if (x >= sourceWidth / binningSize || y >= sourceHeight / binningSize) {
        return;
    }
    const bool oddColumn = (x & 1) != 0;
    const bool oddRow = (y & 1) != 0;
    const float* weights = oddRow ? (oddColumn ? kernel3 : kernel2) : (oddColumn ? kernel1 : kernel0);
    const int64_t baseColumn = int64_t{x} * binningSize + (oddColumn ? 1 : binningSize);
    const int64_t baseRow = int64_t{y} * binningSize + (oddRow ? 1 : binningSize);

    float sum = 0.0f;
    for (uint32_t i = 0; i < kernelSize; ++i) {
        const int64_t row = baseRow - tapOffset + i;
        if (row < 0 || row >= sourceHeight) {
            continue;
        }
        const uint16_t* sourceRow = source + static_cast<uint64_t>(row) * sourcePitch;
        for (uint32_t j = 0; j < kernelSize; ++j) {
            const int64_t column = baseColumn - tapOffset + j;
            if (column < 0 || column >= sourceWidth) {
                continue;
            }
            sum = fmaf(static_cast<float>(sourceRow[column]), weights[i * kernelSize + j], sum);
        }
    }
    // Halves round away from zero; the low 16 bits are stored.
    const long long rounded = llroundf(sum);
    destination[uint64_t{y + destinationY} * destinationPitch + x + destinationX] =
        static_cast<uint16_t>(rounded & 0xFFFF);
}

uint32_t blocksFor(uint32_t count, uint32_t blockSize)
{
    return (count + blockSize - 1) / blockSize;
}

} // namespace

void launchImageInputBinning(const uint16_t* source, uint16_t* destination, uint64_t sourcePitch,
                             uint64_t destinationPitch, uint32_t sourceWidth, uint32_t sourceHeight,
                             uint32_t outputWidth, uint32_t outputHeight, uint32_t padLeft, uint32_t padTop,
                             uint32_t tapOffset, uint32_t binningSize, uint32_t kernelSize, const float* kernel0,
                             const float* kernel1, const float* kernel2, const float* kernel3, cudaStream_t stream)
{
    if (outputWidth == 0 || outputHeight == 0) {
        return;
    }
    const dim3 block(kBlockWidth, kBlockHeight);
    const dim3 grid(blocksFor(outputWidth, block.x), blocksFor(outputHeight, block.y));
    qis::gpu::launch<binning_kernel>(grid, block, 0, stream, source, destination, sourcePitch / 2, destinationPitch / 2,
                                     sourceWidth, sourceHeight, padLeft, padTop, tapOffset, binningSize, kernelSize,
                                     kernel0, kernel1, kernel2, kernel3);
}

} // namespace QuorImageSdkTransforms::Cuda::ImageInput
