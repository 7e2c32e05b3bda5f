// The body and the launch that the demosaicing kernels share. Each kernel keeps its own name and
// parameter list: the picture (input, overscanX, overscanY, input pitch, output, output pitch,
// width, height, rowsPerBlock), then values of its own (the three detail gains of vemo5Sw, the
// float the vemo7 kernels are passed), then maxSignalValue and the stored size. A kernel builds
// its stages from maxSignalValue and its own values and runs its tile with them.
#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicTile.cuh"

#include "gpu_portable.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::Debayer {

// Runs the block's tile of the picture through stages, in `memory`, the block's shared memory that
// the kernel declares. Pitches are bytes per row.
template <typename Sites, typename Stages>
__device__ __forceinline__ void runDemosaicTile(const uint16_t* input, int32_t overscanX, int32_t overscanY,
                                                uint64_t inputPitch, float* output, uint64_t outputPitch, int32_t width,
                                                int32_t height, int32_t rowsPerBlock, int32_t storedWidth,
                                                int32_t storedHeight, Demosaic::TileMemory& memory, Stages& stages)
{
    const Demosaic::TileArguments arguments{.input = input,
                                            .inputPitch = inputPitch,
                                            .output = output,
                                            .outputPitch = outputPitch,
                                            .overscanX = overscanX,
                                            .overscanY = overscanY,
                                            .width = width,
                                            .height = height,
                                            .rowsPerBlock = rowsPerBlock,
                                            .storedWidth = storedWidth,
                                            .storedHeight = storedHeight};
    Demosaic::demosaicTile<Sites>(arguments, memory, stages);
}

// Enqueues the kernel for the pattern of config over geometry, with `own` (the kernel's own
// values) between the picture and maxSignalValue; an empty frame enqueues nothing. KernelFor maps
// a CfaPhase to its kernel, as a lambda without captures: []<int... kPhase>(CfaPhase<kPhase...>)
// { return someKernel<kPhase...>; }. Each argument converts to the type the kernel takes (the
// pitches to 32 bits where it takes 32-bit pitches).
template <typename KernelFor, typename... Own>
void launchDemosaic(KernelFor /* only its type */, const Common::Debayer::DebayerLaunchConfig& config,
                    const DemosaicLaunchGeometry& geometry, const uint16_t* input, uint64_t inputPitch, float* output,
                    uint64_t outputPitch, cudaStream_t stream, Own... own)
{
    if (geometry.empty()) {
        return;
    }
    forCfaPattern(
        config.cfaPattern, [&]<int... kPhase>(CfaPhase<kPhase...>) {
            qis::gpu::launch<KernelFor{}(CfaPhase<kPhase...>{})>(
                geometry.grid, geometry.block, 0, stream, input, config.overscanX, config.overscanY, inputPitch, output,
                outputPitch, geometry.width, geometry.height, geometry.rowsPerBlock, own..., config.maxSignalValue,
                config.storedWidth, config.storedHeight);
        });
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
