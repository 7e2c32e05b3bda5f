// Device helpers of the QUORCORE reconstruction kernels: the mirrored border and the dithered
// base pixel. Included by the kernels' .cu files only.
#pragma once

#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include "gpu_portable.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

// The largest value a dithered base sample takes.
inline constexpr float kDitheredSampleMax = 8191.0f;

// Index v of 0 .. n - 1 reflected about the first or last index, which is not repeated.
__device__ __forceinline__ int mirrorIndex(int v, int n)
{
    if (v < 0) {
        return min(-v, n - 1);
    }
    if (v >= n) {
        return max(2 * n - 2 - v, 0);
    }
    return v;
}

// The base pixel whose three samples start at sample, of column x and row y, as floats: with
// Dither, plus its inverse dithering noise entry and clamped to 0 .. 8191.
template <bool Dither>
__device__ __forceinline__ void basePixel(const uint16_t* sample, uint32_t x, uint32_t y, const NoiseEntry* noise,
                                          const uint16_t* lineOffsets, const DitherParams& dither, float (&pixel)[3])
{
    pixel[0] = static_cast<float>(__ldg(sample));
    pixel[1] = static_cast<float>(__ldg(sample + 1));
    pixel[2] = static_cast<float>(__ldg(sample + 2));
    if (Dither) {
        const uint32_t line = __ldg(lineOffsets + (uint64_t{y} + dither.lineOffsetStart) % dither.lineOffsetCount);
        const NoiseEntry& entry = noise[(uint64_t{x} + dither.frameOffset + line) % dither.noiseCount];
        const float offsets[3] = {static_cast<float>(entry.red), static_cast<float>(entry.green),
                                  static_cast<float>(entry.blue)};
        for (int c = 0; c < kColorChannels; ++c) {
            pixel[c] = fminf(fmaxf(pixel[c] + offsets[c], 0.0f), kDitheredSampleMax);
        }
    }
}

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
