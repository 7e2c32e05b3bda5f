#include "QuorImageSdkTransforms/Common/Debayer/DebayerProxyWeights.h"

namespace QuorImageSdkTransforms::Common::Debayer {
namespace {

enum class Site { Red, Green, Blue };

// The 2x2 quad of each pattern, row-major, starting on an even row and column.
constexpr Site kQuads[4][4] = {
    {Site::Green, Site::Red, Site::Blue, Site::Green}, // grbg
    {Site::Green, Site::Blue, Site::Red, Site::Green}, // gbrg
    {Site::Red, Site::Green, Site::Green, Site::Blue}, // rggb
    {Site::Blue, Site::Green, Site::Green, Site::Red}, // bggr
};

// Weights by the number of the site's two distances from the centre (0.5 or 1.5) that are 1.5:
// none, one, both. Green has twice the sites and so half the weights.
constexpr float kRedOrBlueWeights[3] = {0.308389246f, 0.24693881f, 0.197733134f};
constexpr float kGreenWeights[3] = {0.154194623f, 0.123469405f, 0.098866567f};

} // namespace

DebayerProxyWeights makeDebayerProxyWeights(CfaPattern pattern)
{
    DebayerProxyWeights weights;
    if (pattern > CfaPatternBggr) {
        return weights;
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Distance 1.5 from the centre at 1.5 means the block's first or last row (column).
            const int farAxes = (row == 0 || row == 3 ? 1 : 0) + (column == 0 || column == 3 ? 1 : 0);
            const int index = row * 4 + column;
            switch (kQuads[pattern][(row % 2) * 2 + column % 2]) {
            case Site::Red:
                weights.red[index] = kRedOrBlueWeights[farAxes];
                break;
            case Site::Green:
                weights.green[index] = kGreenWeights[farAxes];
                break;
            case Site::Blue:
                weights.blue[index] = kRedOrBlueWeights[farAxes];
                break;
            }
        }
    }
    return weights;
}

} // namespace QuorImageSdkTransforms::Common::Debayer
