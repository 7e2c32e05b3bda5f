#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// The inverse of an invertible curve as a forward curve: evaluate(x) = wrapped->inverse(x).
// The wrapped curve is not owned.
class InverseLutFunc : public LutFunc {
public:
    explicit InverseLutFunc(const LutFuncInv* wrapped);

    double evaluate(double x) const override;
    void prepare() override;

    void setFunction(const LutFuncInv* wrapped) { m_wrapped = wrapped; }

private:
    const LutFuncInv* m_wrapped;
};

} // namespace camera_image_core
