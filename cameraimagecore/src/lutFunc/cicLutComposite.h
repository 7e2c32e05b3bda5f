#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// outer(inner(x)). Neither function is owned; both default to the shared identity.
class LutComposite : public LutFunc {
public:
    LutComposite();
    LutComposite(const LutFunc* outer, const LutFunc* inner);

    double evaluate(double x) const override;
    void prepare() override;

    void setOuter(const LutFunc* outer) { m_outer = outer; }
    void setInner(const LutFunc* inner) { m_inner = inner; }

private:
    const LutFunc* m_outer;
    const LutFunc* m_inner;
};

// function(x * gain). The function is not owned; it defaults to the shared identity, the gain to 1.
class LutFuncGain : public LutFunc {
public:
    LutFuncGain();
    LutFuncGain(const LutFunc* function, double gain);

    double evaluate(double x) const override;
    void prepare() override;

    void setFunction(const LutFunc* function) { m_function = function; }
    void setGain(double gain) { m_gain = gain; }
    const LutFunc* getFunction() const { return m_function; }
    double getGain() const { return m_gain; }

private:
    const LutFunc* m_function;
    double m_gain;
};

} // namespace camera_image_core
