#include "QuorImageSdkTransforms/Cuda/kernels/BufferScalerKernel.h"

#include "QuorImageSdkTransforms/Cuda/kernels/PitchedRows.h"
#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::BufferScaler {

namespace {

constexpr uint32_t kBlockWidth = 64;

// The kernel keeps the name under which the module's device code is known.

// One thread a float. The minimum comes first: with the device's float minimum a NaN product
// gives the upper bound.
// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void applyBufferScalerMono_kernel(float* buffer, uint32_t pitch, float scale, float upperBound,
                                             uint32_t width, uint32_t height)
{
    const uint32_t x = blockIdx.x * kBlockWidth + threadIdx.x;
    const uint32_t y = blockIdx.y;
    if (x < width && y < height) {
        const uint64_t index = pitchedRowOffset(y, pitch) + x;
        buffer[index] = max(0.0f, min(upperBound, buffer[index] * scale));
    }
}

} // namespace

void launchBufferScalerMono(float* data, uint32_t pitchFloats, uint32_t samplesPerRow, uint32_t rows,
                            cudaStream_t stream, float scale, float upperBound)
{
    const dim3 grid(samplesPerRow / kBlockWidth + (samplesPerRow % kBlockWidth != 0 ? 1 : 0), rows);
    static_cast<void>(qis::gpu::launch<applyBufferScalerMono_kernel>(
        grid, dim3(kBlockWidth, 1), 0, stream, data, pitchFloats, scale, upperBound, samplesPerRow, rows));
}

} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
