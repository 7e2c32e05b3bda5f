#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuorImageSdkTransforms::Common::ImageInput {

// A square table of binning weights in row-major order, dimension x dimension.
struct BinningKernel {
    size_t dimension = 0;
    std::vector<float> weights;
};

// The proxy binning of the mosaic by 2 or by 4. Each binned sample is a weighted sum of the
// samples of its own colour-filter phase in a kernelSize x kernelSize neighbourhood; the four
// kernels are the base table, mirrored left-right, top-bottom and both ways, chosen by the parity
// of the binned sample's column and row.
struct BinningSettings {
    bool enabled = false;
    uint16_t kernelSize = 0;
    // Distance of the first tap before the base sample.
    uint16_t tapOffset = 0;
    uint16_t binningSize = 0;
    std::array<BinningKernel, 4> kernels;
};

// The "binning" and "binningSize" parameters (absent or mistyped: off and 0) and, when binning is
// on, the kernels. Throws ResultCodeInvalidValue "proxy mode binning size error." for a size other than 2 and 4.
BinningSettings readBinningSettings(const QuorImageSdk::Metadata::IMetaElement& parameters);

} // namespace QuorImageSdkTransforms::Common::ImageInput
