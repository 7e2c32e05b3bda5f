#pragma once

#include "lutFunc3D/cicColorSpaceConversion.h"

namespace camera_image_core {

// A colour-space conversion that encodes with a plain power 1/gamma instead of the target's own
// encoding: decode with the source, convert towards the target, clamp to [0, 1], then x^(1/gamma).
class ColorSpaceConversionGammaOverride : public ColorSpaceConversion {
public:
    ColorSpaceConversionGammaOverride(const DisplayColorSpaceBase* source, const DisplayColorSpaceBase* target,
                                      double gamma);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

private:
    double m_exponent;
};

} // namespace camera_image_core
