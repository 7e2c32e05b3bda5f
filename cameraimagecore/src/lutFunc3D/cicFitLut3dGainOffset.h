#pragma once

#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// The gain and offset that map the output range of f over the grey inputs [inLo, inHi] onto its
// output range over [refLo, refHi]: the smallest channel of f(inLo) goes to the smallest of
// f(refLo), the largest of f(inHi) to the largest of f(refHi). Gain 1 and offset 0 when f's range
// over the inputs is empty.
void fitLut3dGainOffset(const LutFunc3D& f, double* gain, double* offset, double inLo, double inHi, double refLo,
                        double refHi);

} // namespace camera_image_core
