#pragma once

#include "error/cicExceptions.h"

namespace camera_image_core {

// The black-gamma and knee controls of the tone curves: each in [0, 1], 0.5 leaves the curve
// neutral. Throws CicSignal 3 at the caller's location for a control outside [0, 1] (or NaN).
inline void checkToneControl(double value, const char* location, const char* message)
{
    if (!(value >= 0.0 && value <= 1.0)) {
        throw CicSignal(ErrorCodeIllegalValue, location, message);
    }
}

// Above this black gamma one more knot is lifted, fully at 1.0.
constexpr double kBlackGammaLiftStart = 0.8;
// The double 1 - 0.8.
constexpr double kBlackGammaLiftSpan = 1.0 - kBlackGammaLiftStart;

} // namespace camera_image_core
