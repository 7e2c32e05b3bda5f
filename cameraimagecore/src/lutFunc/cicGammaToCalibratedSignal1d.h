#pragma once

#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "lutFunc/cicLutFuncRgb.h"

namespace camera_image_core {

// A gamma curve carried into a display's own encoding: clamp01(x)^gamma as linear grey, encoded
// by the display. The display is not owned.
class GammaToCalibratedSignal1d : public LutFuncRgb {
public:
    explicit GammaToCalibratedSignal1d(double gamma);

    // CicSignal 7 while no display is set.
    void evaluate(double* r, double* g, double* b, double x) const override;
    void prepare() override;

    void setDisplay(const DisplayColorSpaceBase* display) { m_display = display; }

private:
    double m_gamma;
    const DisplayColorSpaceBase* m_display = nullptr;
};

} // namespace camera_image_core
