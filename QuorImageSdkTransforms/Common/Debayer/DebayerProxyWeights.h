#pragma once

#include "QuorImageSdkTransforms/Common/PixelFormat.h"

#include <array>

namespace QuorImageSdkTransforms::Common::Debayer {

// The weights with which the proxy path folds a 4x4 block of the mosaic (top-left sample on an
// even row and column) into one RGB pixel: per colour a row-major 4x4 table that is non-zero
// exactly at that colour's sites and sums to 1. Each weight falls with the site's distance
// from the block's centre.
struct DebayerProxyWeights {
    using Table = std::array<float, 16>;
    Table red{};
    Table green{};
    Table blue{};
};

// The tables of a Bayer pattern; all zero for CfaPatternNone.
DebayerProxyWeights makeDebayerProxyWeights(CfaPattern pattern);

} // namespace QuorImageSdkTransforms::Common::Debayer
