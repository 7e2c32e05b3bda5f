/*
 * Forwards each evaluation to the wrapped curve's inverse; evaluate dereferences the pointer, so
 * it must be non-null.
 */
#include "lutFunc/cicInverseLutFunc.h"

namespace camera_image_core {

InverseLutFunc::InverseLutFunc(const LutFuncInv* wrapped)
    : m_wrapped(wrapped)
{
}

double InverseLutFunc::evaluate(double x) const
{
    return m_wrapped->inverse(x);
}

void InverseLutFunc::prepare() {}

} // namespace camera_image_core
