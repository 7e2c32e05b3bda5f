/*
 * Wraps an owned cube as a 1D function by probing it on the grey axis.
 */
#include "lutFunc3D/cicLut3dGreenLookup.h"

namespace camera_image_core {

// Mode 0 selects tetrahedral interpolation for every table installed later.
Lut3dGreenLookup::Lut3dGreenLookup()
    : m_cube(0)
{
}

void Lut3dGreenLookup::setTable(int mesh, std::span<const uint16_t> table, LutOrder order, int scale)
{
    m_cube.setTable(mesh, table, order, scale);
}

double Lut3dGreenLookup::evaluate(double x) const
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    m_cube.evaluate(&r, &g, &b, x, x, x);
    // Red and blue are computed by the cube but discarded.
    return g;
}

void Lut3dGreenLookup::prepare() {}

} // namespace camera_image_core
