#pragma once

#include "lutFunc/cicLutFuncRgb.h"

namespace camera_image_core {

// The fixed lift of the electronic viewfinder signal: r = g = b = clamp01(x*0.983138 + 0.016862).
class EvfBoost : public LutFuncRgb {
public:
    void evaluate(double* r, double* g, double* b, double x) const override;
    void prepare() override;
};

} // namespace camera_image_core
