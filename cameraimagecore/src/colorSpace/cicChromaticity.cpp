/*
 * Scales (x, y) to XYZ with Y = 1, e.g. D65 (0.3127, 0.329) gives X ≈ 0.9505, Z ≈ 1.0891.
 */
#include "colorSpace/cicChromaticity.h"

namespace camera_image_core {

void Chromaticity::toXyz(double* xyz) const
{
    xyz[0] = m_x / m_y;
    xyz[1] = 1.0;
    xyz[2] = (1.0 - m_x - m_y) / m_y;
}

} // namespace camera_image_core
