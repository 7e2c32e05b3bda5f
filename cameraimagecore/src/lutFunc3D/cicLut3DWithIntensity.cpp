/*
 * Applies the base cube and mixes its result with the input by the intensity. Without a table it
 * passes the input through.
 */
#include "lutFunc3D/cicLut3DWithIntensity.h"

namespace camera_image_core {

Lut3DWithIntensity::Lut3DWithIntensity(int interpolationMode)
    : Lut3D(interpolationMode)
{
}

Lut3DWithIntensity::Lut3DWithIntensity(int mesh, std::span<const uint16_t> table, LutOrder order, int scale,
                                       int interpolationMode)
    : Lut3D(mesh, table, order, scale, interpolationMode)
{
}

void Lut3DWithIntensity::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    int scale = 0;
    int mesh = 0;
    LutOrder order = LutOrderInterleaved;
    getTableInfo(scale, mesh, order);
    // Mesh stays 0 until a setTable succeeds, so this detects the missing table without touching
    // the interpolator.
    if (mesh == 0) {
        *rOut = r;
        *gOut = g;
        *bOut = b;
        return;
    }
    double cube[3];
    Lut3D::evaluate(&cube[0], &cube[1], &cube[2], r, g, b);
    // For example, intensity 0.25, a cube value of 0.8 and an input of 0.4 give 0.2 + 0.3 = 0.5.
    const double keep = 1.0 - m_intensity;
    *rOut = cube[0] * m_intensity + r * keep;
    *gOut = cube[1] * m_intensity + g * keep;
    *bOut = cube[2] * m_intensity + b * keep;
}

} // namespace camera_image_core
