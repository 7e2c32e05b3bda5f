/*
 * Presents the decode of a shared L2HLG as a 3D function, so setPeakLuminance on that encoder
 * changes this decode too.
 */
#include "lutFunc3D/cicHLG2L.h"

namespace camera_image_core {

HLG2L::HLG2L(const L2HLG* encoder)
    : m_encoder(encoder)
{
}

void HLG2L::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    m_encoder->decode(rOut, gOut, bOut, r, g, b);
}

void HLG2L::prepare() {}

} // namespace camera_image_core
