#pragma once

#include "colorSpace/cicSrcColorSpaceInfo.h"
#include "lutFunc/cicZentaNormToneMapCurve.h"
#include "lutFunc/cicZentaToneMapCurve.h"

namespace camera_image_core {

// The view of the first camera generation's legacy look: its signal decodes through the legacy
// tone curve normalised for display, and its linear RGB converts through BT.709.
class ZentaLegacyView : public SrcColorSpaceInfo {
public:
    ZentaLegacyView();

    // The normalised tone curve, whatever exact says.
    const LutFunc* getDecodingFunction(bool exact) const override;
    // The conversion from BT.709 (Rec.1886) to target after the legacy-to-BT.709 matrix.
    void getConversionMatrix(const SrcColorSpaceInfo& target, double* out) const override;
    // The BT.709 luma weights in every row.
    void getLuminanceMatrix(double* out) const override;

    void setNormalizationInputRange(double low, double high);

private:
    ZentaToneMapCurve m_toneCurve;
    ZentaNormToneMapCurve m_normalizedCurve;
};

} // namespace camera_image_core
