#pragma once

// How the AfaScaler's scale kernels are laid over a stage's output, and whether a block's input
// span fits the dynamic shared memory. Host code only; the launch functions and their tests use it.

#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerData.h"

#include <cuda_runtime.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {

// Threads per block (output columns of a tile) of the one- and three-channel kernels; each thread
// computes up to kScaleTileRows output rows of its column.
inline constexpr unsigned kMonoBlockWidth = 64;
inline constexpr unsigned kColorBlockWidth = 32;
inline constexpr unsigned kScaleTileRows = 64;
// The largest input span a block caches in shared memory; wider spans are read from global memory.
inline constexpr int64_t kMaxSharedSpanBytes = 4096;
// The largest source position (x x ratioX + phaseX, in float) up to which the span below holds a
// block's taps: below 2^22 floats lie at most a quarter sample apart, so the kernel's rounded
// positions of a block's first and last threads stay within the span's margin of one sample.
inline constexpr double kSharedSpanPositionLimit = 4194304.0;

struct ScaleLaunchGeometry {
    dim3 grid{0, 0, 1};
    dim3 block{0, 1, 1};
    // Bytes of the block's input span: ((int)(block width x ratioX + 2) + 9) columns.
    int64_t spanBytes = 0;
    // Whether the span is cached in shared memory (then sharedBytes = spanBytes, else 0): when it
    // fits and the grid's source positions are precise enough for it.
    bool sharedSpan = false;
    size_t sharedBytes = 0;
};

// The bytes of a block's input span at ratioX: the columns its threads' taps reach, with the
// product truncated toward zero. Spans far beyond the shared limit are reported as that far.
inline int64_t scaleSpanBytes(float ratioX, unsigned blockWidth, unsigned bytesPerColumn)
{
    const float columns = static_cast<float>(blockWidth) * ratioX + 2.0f;
    constexpr float kFarBeyond = 1.0e6f;
    const int64_t whole = columns < kFarBeyond ? static_cast<int64_t>(columns) : static_cast<int64_t>(kFarBeyond);
    return (whole + 9) * bytesPerColumn;
}

inline ScaleLaunchGeometry scaleLaunchGeometry(const Common::AfaScaler::AfaScaler_data& data, unsigned blockWidth,
                                               unsigned bytesPerColumn)
{
    ScaleLaunchGeometry geometry;
    geometry.block = dim3(blockWidth, 1, 1);
    geometry.grid = dim3((static_cast<unsigned>(data.outputWidth) + blockWidth - 1) / blockWidth,
                         (static_cast<unsigned>(data.outputHeight) + kScaleTileRows - 1) / kScaleTileRows, 1);
    geometry.spanBytes = scaleSpanBytes(data.ratioX, blockWidth, bytesPerColumn);
    // The farthest source position of any thread of the grid, those past the output width included.
    const double lastThread = static_cast<double>(geometry.grid.x) * blockWidth - 1.0;
    const double farthest = std::fabs(lastThread * data.ratioX) + std::fabs(static_cast<double>(data.phaseX));
    geometry.sharedSpan =
        geometry.spanBytes >= 1 && geometry.spanBytes <= kMaxSharedSpanBytes && farthest < kSharedSpanPositionLimit;
    geometry.sharedBytes = geometry.sharedSpan ? static_cast<size_t>(geometry.spanBytes) : 0;
    return geometry;
}

// One float per column.
inline ScaleLaunchGeometry monoLaunchGeometry(const Common::AfaScaler::AfaScaler_data& data)
{
    return scaleLaunchGeometry(data, kMonoBlockWidth, sizeof(float));
}

// Three floats per column.
inline ScaleLaunchGeometry colorLaunchGeometry(const Common::AfaScaler::AfaScaler_data& data)
{
    return scaleLaunchGeometry(data, kColorBlockWidth, 3 * sizeof(float));
}

} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
