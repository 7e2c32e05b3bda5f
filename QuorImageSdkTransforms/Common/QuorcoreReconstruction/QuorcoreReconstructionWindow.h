#pragma once

#include <cstdint>

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {

// The part of the picture a QUORCORE frame is developed into. The source rectangle is half-open,
// in the coordinates of the stored picture (of the base image in the proxy modes); the pads are
// the overscan columns and rows outside the stored picture, filled by mirroring the columns and
// rows next to them.
struct QuorcoreReconstructionWindow {
    int32_t srcLeft = 0;
    int32_t srcRight = 0;
    int32_t srcTop = 0;
    int32_t srcBottom = 0;
    int32_t padLeft = 0;
    int32_t padRight = 0;
    int32_t padTop = 0;
    int32_t padBottom = 0;

    int outputWidth() const { return padLeft + padRight + srcRight - srcLeft; }
    int outputHeight() const { return padTop + padBottom + srcBottom - srcTop; }
};

} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction
