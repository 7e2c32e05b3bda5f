/*
 * Holds up to ten stage pointers in a fixed array and runs them in order.
 */
#include "lutFunc3D/cicLutComposite3DSmall.h"

#include "error/cicExceptions.h"

namespace camera_image_core {

void LutComposite3DSmall::add(const LutFunc3D* stage)
{
    // Checked before writing, so a full chain is left unchanged when this throws.
    if (m_count >= kMaximumStages) {
        throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "Exceed maximum number of LutFun3D transformations");
    }
    m_stages[m_count++] = stage;
}

void LutComposite3DSmall::clear()
{
    for (int i = 0; i < m_count; ++i) {
        // Only the used slots are reset; the slots beyond the old count were never set.
        m_stages[i] = nullptr;
    }
    m_count = 0;
}

void LutComposite3DSmall::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    for (int i = 0; i < m_count; ++i) {
        // The inputs are by-value parameters, so each stage reads the previous stage's result and
        // overwrites it in place.
        m_stages[i]->evaluate(&r, &g, &b, r, g, b);
    }
    *rOut = r;
    *gOut = g;
    *bOut = b;
}

void LutComposite3DSmall::prepare() {}

} // namespace camera_image_core
