/*
 * Holds an optional cube interpolator, chosen by interpolation mode when a table is installed,
 * together with the table's scale, mesh and order. evaluate passes through the input until a table
 * exists, then divides each interpolated channel by the scale.
 */
#include "lutFunc3D/cicLut3D.h"

#include "lutFunc3D/cicTetrahedralInterpolator.h"
#include "lutFunc3D/cicTricubicInterpolator.h"

namespace camera_image_core {

Lut3D::Lut3D(int interpolationMode)
    : m_interpolationMode(interpolationMode)
{
}

Lut3D::Lut3D(int mesh, std::span<const uint16_t> table, LutOrder order, int scale, int interpolationMode)
    : m_interpolationMode(interpolationMode)
{
    setTable(mesh, table, order, scale);
}

Lut3D::~Lut3D() = default;

void Lut3D::setTable(int mesh, std::span<const uint16_t> table, LutOrder order, int scale)
{
    // Built into a local first: if the interpolator constructor throws, the old interpolator and
    // table info stay unchanged.
    std::unique_ptr<Interpolator3d> interpolator;
    if (m_interpolationMode == 0) {
        interpolator = std::make_unique<TetrahedralInterpolator>(table, mesh, order);
    } else {
        interpolator = std::make_unique<TricubicInterpolator>(table, mesh, order);
    }
    m_interpolator = std::move(interpolator);
    // Scale, mesh and order are recorded only after a successful construction, so a mesh of 0
    // keeps meaning "no table".
    m_scale = scale;
    m_mesh = mesh;
    m_order = order;
}

void Lut3D::getTableInfo(int& scale, int& mesh, LutOrder& order) const
{
    scale = m_scale;
    mesh = m_mesh;
    order = m_order;
}

void Lut3D::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    if (!m_interpolator) {
        *rOut = r;
        *gOut = g;
        *bOut = b;
        return;
    }
    double out[3];
    m_interpolator->evaluate(out, r, g, b);
    // For example, with scale 4095 a table value of 4095 evaluates to 1.0.
    const double scale = m_scale;
    *rOut = out[0] / scale;
    *gOut = out[1] / scale;
    *bOut = out[2] / scale;
}

void Lut3D::prepare() {}

} // namespace camera_image_core
