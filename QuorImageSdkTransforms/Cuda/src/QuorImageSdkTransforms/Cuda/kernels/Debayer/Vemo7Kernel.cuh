// The kernel and launch shared by the two vemo7 demosaicing paths: both take the same arguments
// and differ only in their first and third stages, which each path passes as its Stages template.
#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicKernel.cuh"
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
    Stages<Demosaic::BayerSites<kPhase...>> stages;
    stages.maxValue = maxSignalValue;
    QIS_SHARED(Demosaic::TileMemory, memory);
    runDemosaicTile<Demosaic::BayerSites<kPhase...>>(input, overscanX, overscanY, inputPitch, output, outputPitch,
                                                     width, height, rowsPerBlock, storedWidth, storedHeight, memory,
                                                     stages);
}

// Enqueues vemo7Kernel with Stages for the pattern of config; an empty frame enqueues nothing.
template <template <typename> class Stages>
void launchVemo7(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                 float* output, uint64_t outputPitch, cudaStream_t stream)
{
    launchDemosaic(
        []<int... kPhase>(CfaPhase<kPhase...>) { return vemo7Kernel<Stages, kPhase...>; }, config,
        demosaicLaunchGeometry(config), input, inputPitch, output, outputPitch, stream, kVemo7Parameter);
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
