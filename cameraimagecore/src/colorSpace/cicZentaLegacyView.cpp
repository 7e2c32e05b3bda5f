/*
 * Builds the legacy view from its own white point and primaries. Its signal decodes through a tone
 * curve whose output is remapped to run from the black code up to 1. Linear RGB converts to any
 * target in two steps: first the legacy-to-BT.709 matrix, then the BT.709 Rec.1886 display's own
 * conversion to that target.
 */
#include "colorSpace/cicZentaLegacyView.h"

#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicColorSpaceNames.h"
#include "colorSpace/cicDisplayColorSpace.h"
#include "math/cicMatrix3x3.h"

namespace camera_image_core {

namespace {

constexpr Chromaticity kLegacyWhite{0.3127, 0.329};
constexpr ColorPrimaries kLegacyPrimaries{{0.6479, 0.3146}, {0.2414, 0.7327}, {0.078, -0.1174}};
// The code of black on the 12-bit output scale, 5/4095 as a single-precision value.
constexpr double kNormalizedBlack = static_cast<double>(5.0F / 4095.0F);

} // namespace

ZentaLegacyView::ZentaLegacyView()
    : SrcColorSpaceInfo(kLegacyWhite, kLegacyPrimaries.red, kLegacyPrimaries.green, kLegacyPrimaries.blue,
                        "zenta_legacy_view")
    , m_toneCurve(0.5, 0.5)
    , m_normalizedCurve(&m_toneCurve)
{
    m_normalizedCurve.setOutputRange(kNormalizedBlack, 1.0);
}

const LutFunc* ZentaLegacyView::getDecodingFunction(bool /*exact*/) const
{
    return &m_normalizedCurve;
}

void ZentaLegacyView::getConversionMatrix(const SrcColorSpaceInfo& target, double* out) const
{
    const DisplayColorSpace rec1886(kD65White, kBt709Primaries.red, kBt709Primaries.green, kBt709Primaries.blue,
                                    EotfTypeGamma, DisplayColorSpace::kGamma24, kRec1886Name);
    double toTarget[9];
    rec1886.getConversionMatrix(target, toTarget);
    // The product combines both steps, so the legacy-to-BT.709 matrix is applied first and the
    // display's conversion to target second.
    multiplyMatrix3x3(toTarget, kLegacyToBt709Matrix, out);
}

void ZentaLegacyView::getLuminanceMatrix(double* out) const
{
    writeBt709LumaRows(out);
}

void ZentaLegacyView::setNormalizationInputRange(double low, double high)
{
    // Only the input side changes; the output range stays as the constructor set it.
    m_normalizedCurve.setInputRange(low, high);
}

} // namespace camera_image_core
