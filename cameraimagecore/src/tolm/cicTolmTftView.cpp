/*
 * Defines the TFT view colour space. The tone-map member decodes, and one inverse curve built over
 * the shared display curve encodes all three channels. The matrix to Rec.1886 is derived against a
 * ColorSpaces registry built anew on each call.
 */
#include "tolm/cicTolmTftView.h"

#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicColorSpaceNames.h"
#include "colorSpace/cicColorSpaces.h"
#include "lutFunc/cicSharedDisplayCurves.h"

namespace camera_image_core {

TolmTftView::TolmTftView()
    : ColorSpaceInfo(kD65White, kRuga4Primaries.red, kRuga4Primaries.green, kRuga4Primaries.blue, kRuga4Telu4Name)
    , m_inverseGamma(std::make_unique<InverseLutFunc>(getSharedPfwl2725()))
    , m_encodingTriple(m_inverseGamma.get(), m_inverseGamma.get(), m_inverseGamma.get())
{
}

const LutFunc* TolmTftView::getDecodingFunction(bool /*exact*/) const
{
    return &m_toneMap;
}

const LutFunc* TolmTftView::getEncodingFunction(int /*channel*/, bool /*exact*/) const
{
    return m_inverseGamma.get();
}

const LutFuncTriple* TolmTftView::getEncodingTriple() const
{
    return &m_encodingTriple;
}

void TolmTftView::getConversionMatrixToRec1886(double* out) const
{
    const ColorSpaces spaces;
    getConversionMatrix(*spaces.getColorSpace(ColorSpaceRec1886), out);
}

} // namespace camera_image_core
