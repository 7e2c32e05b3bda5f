/*
 * Defines telu_view, a pass-through space: identity curves, an identity conversion matrix for any
 * target, and luminance rows from writeBt709LumaRows; isTeluView matches that identifier exactly.
 */
#include "colorSpace/cicTeluView.h"

#include "colorSpace/cicColorConstants.h"

namespace camera_image_core {

namespace {

constexpr char kTeluViewName[] = "telu_view";
// One third in single precision.
constexpr double kThird = static_cast<double>(1.0F / 3.0F);

} // namespace

TeluView::TeluView()
    : ColorSpaceInfo({kThird, kThird}, {1.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}, kTeluViewName)
{
}

const LutFunc* TeluView::getDecodingFunction(bool /*exact*/) const
{
    return &identityLutFunc;
}

const LutFunc* TeluView::getEncodingFunction(int /*channel*/, bool /*exact*/) const
{
    return &identityLutFunc;
}

void TeluView::getConversionMatrix(const SrcColorSpaceInfo& /*target*/, double* out) const
{
    for (int n = 0; n < 9; ++n) {
        // n % 4 == 0 picks indices 0, 4 and 8, the diagonal.
        out[n] = n % 4 == 0 ? 1.0 : 0.0;
    }
}

void TeluView::getLuminanceMatrix(double* out) const
{
    writeBt709LumaRows(out);
}

bool isTeluView(const SrcColorSpaceInfo& info)
{
    return info.hasName(kTeluViewName, 0);
}

} // namespace camera_image_core
