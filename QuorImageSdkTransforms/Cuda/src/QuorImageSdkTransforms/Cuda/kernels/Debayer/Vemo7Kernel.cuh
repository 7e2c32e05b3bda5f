// The kernel and launch shared by the two vemo7 demosaicing paths: both take the same arguments
// and differ only in their first and third stages, which each path passes as its Stages template.
#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicTile.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/Vemo7Stages.cuh"

#include "gpu_portable.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::Debayer {

template <template <typename> class Stages, int... kPhase>
__global__ void vemo7Kernel(const uint16_t* input, int32_t overscanX, int32_t overscanY, int32_t inputPitch,
                            float* output, int32_t outputPitch, int32_t width, int32_t height, int32_t rowsPerBlock,
                            float /* passed, not read */, int32_t maxSignalValue, int32_t storedWidth,
                            int32_t storedHeight)
{
    const Demosaic::TileArguments arguments{.input = input,
                                            .inputPitch = static_cast<uint64_t>(inputPitch),
                                            .output = output,
                                            .outputPitch = static_cast<uint64_t>(outputPitch),
                                            .overscanX = overscanX,
                                            .overscanY = overscanY,
                                            .width = width,
                                            .height = height,
                                            .rowsPerBlock = rowsPerBlock,
                                            .storedWidth = storedWidth,
                                            .storedHeight = storedHeight};
    Stages<Demosaic::BayerSites<kPhase...>> stages;
    stages.maxValue = maxSignalValue;
    Demosaic::demosaicTile<Demosaic::BayerSites<kPhase...>>(arguments, stages);
}

// Enqueues vemo7Kernel with Stages for the pattern of config; an empty frame enqueues nothing.
template <template <typename> class Stages>
void launchVemo7(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                 float* output, uint64_t outputPitch, cudaStream_t stream)
{
    const DemosaicLaunchGeometry geometry = demosaicLaunchGeometry(config);
    if (geometry.empty()) {
        return;
    }
    forCfaPattern(
        config.cfaPattern, [&]<int... kPhase>(CfaPhase<kPhase...>) {
            qis::gpu::launch<vemo7Kernel<Stages, kPhase...>>(
                geometry.grid, geometry.block, 0, stream, input, config.overscanX, config.overscanY,
                static_cast<int32_t>(inputPitch), output, static_cast<int32_t>(outputPitch), geometry.width,
                geometry.height, geometry.rowsPerBlock, kVemo7Parameter, config.maxSignalValue, config.storedWidth,
                config.storedHeight);
        });
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
