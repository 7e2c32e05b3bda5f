#pragma once

#include "lutFunc/cicZentaNormToneMapCurve.h"
#include "lutFunc/cicZentaToneMapCurve.h"
#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// The first-generation legacy look: each channel through the normalised legacy tone curve (black
// gamma and knee neutral), the legacy-to-BT.709 matrix, clamping to [0, 1], and the encoding of
// the shared gamma-2.4 stand-in.
class ZentaLegacyLook : public LutFunc3D {
public:
    ZentaLegacyLook();

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    void setNormalizationInputRange(double low, double high);

private:
    ZentaToneMapCurve m_tone;
    ZentaNormToneMapCurve m_normalizedTone;
};

} // namespace camera_image_core
