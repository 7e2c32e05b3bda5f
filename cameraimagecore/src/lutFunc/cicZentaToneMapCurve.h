#pragma once

#include "lutFunc/cicBlackGammaKneeCurve.h"

namespace camera_image_core {

// The video tone curve of the legacy camera look: a six-knot spline, shaped by a black-gamma
// and a knee control (each in [0, 1], 0.5 neutral), clamped to [0, 1].
class ZentaToneMapCurve : public BlackGammaKneeCurve<6> {
public:
    // Out-of-range controls are logged and leave the neutral curve.
    ZentaToneMapCurve(double blackGamma, double knee);

    void setBlackGammaKnee(double blackGamma, double knee) override;
};

} // namespace camera_image_core
