#pragma once

#include "colorSpace/cicColorSpaceInfo.h"
#include "lutFunc/cicInverseLutFunc.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc/cicTolmToneMapCurve.h"

#include <memory>

namespace camera_image_core {

// The colour space of the camera's TFT view: the RUGA4 primaries at D65 under the RUGA4/Telu4
// identifier, decoded by the fixed camera-internal tone curve and encoded with the inverse of the
// gamma-2.4 display curve.
class TolmTftView : public ColorSpaceInfo {
public:
    TolmTftView();

    // The tone-map curve, whatever the flag.
    const LutFunc* getDecodingFunction(bool exact) const override;
    // The inverse gamma-2.4 curve for every channel, whatever the flag.
    const LutFunc* getEncodingFunction(int channel, bool exact) const override;
    // The encoding curve on all three channels.
    virtual const LutFuncTriple* getEncodingTriple() const;

    // Linear RGB of this view to linear Rec.1886 RGB (ColorSpace 0), row-major.
    void getConversionMatrixToRec1886(double* out) const;

private:
    TolmToneMapCurve m_toneMap;
    std::unique_ptr<InverseLutFunc> m_inverseGamma;
    LutFuncTriple m_encodingTriple;
};

} // namespace camera_image_core
