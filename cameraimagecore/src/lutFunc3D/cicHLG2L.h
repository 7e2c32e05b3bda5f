#pragma once

#include "lutFunc3D/cicL2HLG.h"
#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// The HLG decode of an L2HLG as a function object: HLG signal to display light. The L2HLG is not
// owned.
class HLG2L : public LutFunc3D {
public:
    explicit HLG2L(const L2HLG* encoder);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

private:
    const L2HLG* m_encoder;
};

} // namespace camera_image_core
