#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"

#include <cuda_runtime.h>

#include <cstdint>

// How the debayer kernels are laid over a picture. Host code only; the launch functions and their
// tests use it.

namespace QuorImageSdkTransforms::Cuda::Debayer {

// The demosaicing kernels: each block of 64 x 2 threads computes 122 output columns (128 input
// columns less the halo) of rowsPerBlock output rows, an even number chosen so that about 24
// strips cover the picture.
struct DemosaicLaunchGeometry {
    // The output size: the stored picture less the overscan on each side.
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowsPerBlock = 0;
    dim3 grid{0, 0, 1};
    dim3 block{64, 2, 1};
    // The detail gains of the vemo5Sw kernel, as factors.
    float sharpnessRed = 0.0f;
    float sharpnessGreen = 0.0f;
    float sharpnessBlue = 0.0f;

    // Nothing to compute (and nothing may be launched: an empty grid is a launch error).
    bool empty() const { return width <= 0 || height <= 0; }
};

inline constexpr int32_t kDemosaicColumnsPerBlock = 122;

// ceil(extent / perBlock), formed in 64 bits: an extent near the int32 limit plus a block less one
// does not fit in 32 bits.
inline unsigned blocksFor(int64_t extent, int64_t perBlock)
{
    return static_cast<unsigned>((extent + perBlock - 1) / perBlock);
}

// The float the vemo7 kernels are launched with; they do not read it.
inline constexpr float kVemo7Parameter = 0.5f;

inline DemosaicLaunchGeometry demosaicLaunchGeometry(const Common::Debayer::DebayerLaunchConfig& config)
{
    DemosaicLaunchGeometry geometry;
    geometry.width = config.storedWidth - 2 * config.overscanX;
    geometry.height = config.storedHeight - 2 * config.overscanY;
    geometry.sharpnessRed = static_cast<float>(config.sharpnessRed) / 100.0f;
    geometry.sharpnessGreen = static_cast<float>(config.sharpnessGreen) / 100.0f;
    geometry.sharpnessBlue = static_cast<float>(config.sharpnessBlue) / 100.0f;
    if (geometry.empty()) {
        return geometry;
    }
    // 2 x ceil(height / 48): about 24 strips of an even number of rows.
    geometry.rowsPerBlock = 2 * static_cast<int32_t>(blocksFor(geometry.height, 48));
    geometry.grid =
        dim3(blocksFor(geometry.width, kDemosaicColumnsPerBlock), blocksFor(geometry.height, geometry.rowsPerBlock), 1);
    return geometry;
}

// The phase of a Bayer pattern as the demosaicing kernels take it: (row, column) of the green
// site in the first row of a quad starting on an odd row and column, of the green site in its
// second row, of the red site and of the blue site.
template <int... kPhase>
struct CfaPhase {
};

// Calls launch with the CfaPhase of the pattern; a pattern without a mosaic (4) or an unknown
// one calls nothing.
template <typename Launch>
void forCfaPattern(int32_t cfaPattern, Launch&& launch)
{
    switch (cfaPattern) {
    case 0:
        launch(CfaPhase<0, 0, 1, 1, 1, 0, 0, 1>{});
        break;
    case 1:
        launch(CfaPhase<0, 0, 1, 1, 0, 1, 1, 0>{});
        break;
    case 2:
        launch(CfaPhase<0, 1, 1, 0, 1, 1, 0, 0>{});
        break;
    case 3:
        launch(CfaPhase<0, 1, 1, 0, 0, 0, 1, 1>{});
        break;
    default:
        break;
    }
}

// The proxy kernel: one thread per output pixel, each folding a 4x4 block of the mosaic, in
// blocks of 64 x 4 threads over the quarter-size display window.
struct ProxyLaunchGeometry {
    int32_t width = 0;
    int32_t height = 0;
    dim3 grid{0, 0, 1};
    dim3 block{64, 4, 1};

    bool empty() const { return width <= 0 || height <= 0; }
};

inline ProxyLaunchGeometry proxyLaunchGeometry(const Common::Debayer::DebayerLaunchConfig& config)
{
    ProxyLaunchGeometry geometry;
    geometry.width = static_cast<int32_t>(blocksFor(config.displayWidth, 4));
    geometry.height = static_cast<int32_t>(blocksFor(config.displayHeight, 4));
    if (!geometry.empty()) {
        geometry.grid = dim3(blocksFor(geometry.width, 64), blocksFor(geometry.height, 4), 1);
    }
    return geometry;
}

// The monochrome conversion: one thread per output sample in blocks of 64 x 2 threads; the
// output size is that of the demosaicing kernels.
struct MonochromeLaunchGeometry {
    int32_t width = 0;
    int32_t height = 0;
    dim3 grid{0, 0, 1};
    dim3 block{64, 2, 1};

    bool empty() const { return width <= 0 || height <= 0; }
};

inline MonochromeLaunchGeometry monochromeLaunchGeometry(const Common::Debayer::DebayerLaunchConfig& config)
{
    MonochromeLaunchGeometry geometry;
    geometry.width = config.storedWidth - 2 * config.overscanX;
    geometry.height = config.storedHeight - 2 * config.overscanY;
    if (!geometry.empty()) {
        geometry.grid = dim3(blocksFor(geometry.width, 64), blocksFor(geometry.height, 2), 1);
    }
    return geometry;
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
