/*
 * Builds curves from other curves without owning them: a composite applies inner then outer, a
 * gain scales the input before the wrapped function.
 */
#include "lutFunc/cicLutComposite.h"

namespace camera_image_core {

LutComposite::LutComposite()
    : LutComposite(&identityLutFunc, &identityLutFunc)
{
}

LutComposite::LutComposite(const LutFunc* outer, const LutFunc* inner)
    : m_outer(outer)
    , m_inner(inner)
{
}

double LutComposite::evaluate(double x) const
{
    return m_outer->evaluate(m_inner->evaluate(x));
}

void LutComposite::prepare() {}

LutFuncGain::LutFuncGain()
    : LutFuncGain(&identityLutFunc, 1.0)
{
}

LutFuncGain::LutFuncGain(const LutFunc* function, double gain)
    : m_function(function)
    , m_gain(gain)
{
}

double LutFuncGain::evaluate(double x) const
{
    // The gain acts on the input, not the output: gain 2 and x = 0.25 evaluate the function at
    // 0.5.
    return m_function->evaluate(x * m_gain);
}

void LutFuncGain::prepare() {}

} // namespace camera_image_core
