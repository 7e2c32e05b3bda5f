#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::Debayer {

namespace {

// A row (column) index past the last of size moves to the last one of the same parity, which
// holds the same colours of the mosaic. size is at least 2. Positions are formed in 64 bits: a
// display offset may lie anywhere in the 32-bit range.
__device__ __forceinline__ int32_t insideSamePhase(int64_t position, int32_t size)
{
    return static_cast<int32_t>(position < size ? position : position - 2 * ((position - size) / 2 + 1));
}

} // namespace

// One output pixel per thread: the weighted sums of the 4x4 block of the mosaic whose top-left
// sample is (4y + overscanY, 4x + overscanX), accumulated row by row with fused multiply-adds.
__global__ void fastProxyKernel(const uint16_t* input, uint64_t inputPitch, float* output, uint64_t outputPitch,
                                int32_t outputWidth, int32_t outputHeight, int32_t overscanX, int32_t overscanY,
                                const float* redWeights, const float* greenWeights, const float* blueWeights,
                                int32_t storedWidth, int32_t storedHeight)
{
    const int32_t x = static_cast<int32_t>(blockIdx.x * blockDim.x + threadIdx.x);
    const int32_t y = static_cast<int32_t>(blockIdx.y * blockDim.y + threadIdx.y);
    if (x >= outputWidth || y >= outputHeight) {
        return;
    }
    const int64_t firstRow = int64_t{4} * y + overscanY;
    const int64_t firstColumn = int64_t{4} * x + overscanX;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t row = insideSamePhase(firstRow + i, storedHeight);
        const auto* samples = reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(input) +
                                                                static_cast<uint64_t>(row) * inputPitch);
        for (int32_t j = 0; j < 4; ++j) {
            const float value = static_cast<float>(samples[insideSamePhase(firstColumn + j, storedWidth)]);
            const int32_t k = 4 * i + j;
            red = fmaf(value, redWeights[k], red);
            green = fmaf(value, greenWeights[k], green);
            blue = fmaf(value, blueWeights[k], blue);
        }
    }
    auto* pixels =
        reinterpret_cast<float3*>(reinterpret_cast<unsigned char*>(output) + static_cast<uint64_t>(y) * outputPitch);
    pixels[x] = make_float3(red, green, blue);
}

void launchFastProxy(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                     float* output, uint64_t outputPitch, const float* redWeights, const float* greenWeights,
                     const float* blueWeights, cudaStream_t stream)
{
    const ProxyLaunchGeometry geometry = proxyLaunchGeometry(config);
    // Without a stored picture there is no sample to read.
    if (geometry.empty() || config.storedWidth < 2 || config.storedHeight < 2) {
        return;
    }
    qis::gpu::launch<fastProxyKernel>(geometry.grid, geometry.block, 0, stream, input, inputPitch, output, outputPitch,
                                      geometry.width, geometry.height, config.overscanX, config.overscanY, redWeights,
                                      greenWeights, blueWeights, config.storedWidth, config.storedHeight);
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
