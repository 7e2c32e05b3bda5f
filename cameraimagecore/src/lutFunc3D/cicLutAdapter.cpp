/*
 * Builds an RGB function from three per-channel 1D functions held by pointer. Each output channel
 * depends only on its own input channel.
 */
#include "lutFunc3D/cicLutAdapter.h"

namespace camera_image_core {

// The shared identityLutFunc is used for all three channels until other functions are set.
LutAdapter::LutAdapter()
    : LutAdapter(&identityLutFunc)
{
}

LutAdapter::LutAdapter(const LutFunc* red, const LutFunc* green, const LutFunc* blue)
    : m_functions{red, green, blue}
{
}

LutAdapter::LutAdapter(const LutFunc* function)
    : LutAdapter(function, function, function)
{
}

// Delegating first fills all three slots before the triple's functions are copied in.
LutAdapter::LutAdapter(const LutFuncTriple& triple)
    : LutAdapter()
{
    setFromTriple(triple);
}

void LutAdapter::setFromTriple(const LutFuncTriple& triple)
{
    const LutFunc* blue = triple.getFunction(2);
    const LutFunc* green = triple.getFunction(1);
    const LutFunc* red = triple.getFunction(0);
    setFunctions(red, green, blue);
}

void LutAdapter::setFunctions(const LutFunc* red, const LutFunc* green, const LutFunc* blue)
{
    m_functions[0] = red;
    m_functions[1] = green;
    m_functions[2] = blue;
}

void LutAdapter::setFunction(int index, const LutFunc* function)
{
    // Out-of-range indices are dropped silently rather than throwing.
    if (index >= 0 && index < 3) {
        m_functions[index] = function;
    }
}

const LutFunc* LutAdapter::getFunction(int index) const
{
    return index >= 0 && index < 3 ? m_functions[index] : nullptr;
}

void LutAdapter::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    *rOut = m_functions[0]->evaluate(r);
    *gOut = m_functions[1]->evaluate(g);
    *bOut = m_functions[2]->evaluate(b);
}

void LutAdapter::prepare() {}

} // namespace camera_image_core
