/*
 * Fits a gain and offset from four grey probes of a 3D function: the output extremes over an input
 * range and over a reference range.
 */
#include "lutFunc3D/cicFitLut3dGainOffset.h"

#include <algorithm>

namespace camera_image_core {

namespace {

double smallestChannel(const LutFunc3D& f, double grey)
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    f.evaluate(&r, &g, &b, grey, grey, grey);
    return std::min({r, g, b});
}

double largestChannel(const LutFunc3D& f, double grey)
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    f.evaluate(&r, &g, &b, grey, grey, grey);
    return std::max({r, g, b});
}

} // namespace

void fitLut3dGainOffset(const LutFunc3D& f, double* gain, double* offset, double inLo, double inHi, double refLo,
                        double refHi)
{
    const double inMin = smallestChannel(f, inLo);
    const double inMax = largestChannel(f, inHi);
    const double refMin = smallestChannel(f, refLo);
    const double refMax = largestChannel(f, refHi);
    // This guard keeps the division below from dividing by zero or flipping the sign.
    if (inMin >= inMax) {
        *gain = 1.0;
        *offset = 0.0;
        return;
    }
    *gain = (refMax - refMin) / (inMax - inMin);
    *offset = refMin - *gain * inMin;
}

} // namespace camera_image_core
