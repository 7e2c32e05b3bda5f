#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::Debayer {

// output[y][x] = input[y + overscanY][x + overscanX], exactly, for the height x width output. The
// kernel keeps the name under which the module's device code is known.
// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void U16toF32Kernel(float* output, const uint16_t* input, uint64_t inputPitch, uint64_t outputPitch,
                               uint32_t height, uint32_t width, int32_t overscanY, int32_t overscanX)
{
    const uint32_t x = blockIdx.x * blockDim.x + threadIdx.x;
    const uint32_t y = blockIdx.y * blockDim.y + threadIdx.y;
    if (y >= height || x >= width) {
        return;
    }
    const int64_t inputRow = static_cast<int64_t>(y) + overscanY;
    const auto* samples = reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(input) +
                                                            static_cast<uint64_t>(inputRow) * inputPitch);
    auto* values = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(output) + y * outputPitch);
    values[x] = static_cast<float>(samples[static_cast<int64_t>(x) + overscanX]);
}

void launchU16toF32(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                    float* output, uint64_t outputPitch, cudaStream_t stream)
{
    const MonochromeLaunchGeometry geometry = monochromeLaunchGeometry(config);
    if (geometry.empty()) {
        return;
    }
    qis::gpu::launch<U16toF32Kernel>(geometry.grid, geometry.block, 0, stream, output, input, inputPitch, outputPitch,
                                     geometry.height, geometry.width, config.overscanY, config.overscanX);
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
