#pragma once

#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// Moves a signal's black level: the straight line through (inputBlack, outputBlack) and (1, 1)
// on each channel, clamped to [0, 1].
class UnshaperForPreShapedSignal : public LutFunc3D {
public:
    UnshaperForPreShapedSignal(double inputBlack, double outputBlack);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

private:
    double m_gain;
    double m_inputBlack;
    double m_outputBlack;
};

// The camera-internal unshaper from black at 0.0625 to the Telu4 code of linear 0, created on
// first use and shared.
const UnshaperForPreShapedSignal& getSharedTelu4Unshaper();

} // namespace camera_image_core
