/*
 * Validates a 3D table and derives the strides for its layout. It then turns normalised inputs
 * into a cell and fractions within it, and caches the eight corner offsets of the current cell for
 * the subclasses' evaluate.
 */
#include "lutFunc3D/cicInterpolator3d.h"

#include "error/cicExceptions.h"

#include <string>

namespace camera_image_core {

namespace {

// Channel values of a cube of mesh^3 points.
int64_t cubeValueCount(int mesh)
{
    // Formed in 64 bits: at the maximum mesh, 3*894^3 is about 2.14e9, close to the int32 limit.
    const int64_t m = mesh;
    return 3 * m * m * m;
}

} // namespace

Interpolator3d::Interpolator3d(std::span<const uint16_t> table, int mesh, LutOrder order)
{
    if (mesh < 2 || mesh > kMaximumMesh) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "3D LUT mesh must lie between 2 and " + std::to_string(kMaximumMesh));
    }
    // Checked before any pointer is formed, so the channel starts and corners stay inside the
    // table.
    if (static_cast<uint64_t>(cubeValueCount(mesh)) > table.size()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "3D LUT table is shorter than its mesh");
    }
    // For mesh 17, interleaved gives strides 3, 51 and 867 with channels one value apart. Planar
    // gives strides 1, 17 and 289 with channels 4913 values apart.
    const bool planar = order != LutOrderInterleaved;
    m_mesh = mesh;
    m_componentStride = planar ? 1 : 3;
    m_rowStride = m_componentStride * mesh;
    m_planeStride = m_rowStride * mesh;
    m_channelOffset = planar ? mesh * mesh * mesh : 1;
    for (int c = 0; c < 3; ++c) {
        m_channel[c] = table.data() + c * m_channelOffset;
    }
}

void Interpolator3d::locate(double v, int* cell, double* fraction) const
{
    // For mesh 17, v 0.5 gives t 8, which is cell 8 at fraction 0. v -0.1 gives cell 0 at fraction
    // -1.6.
    const double t = v * (m_mesh - 1);
    // Compared before any conversion, so NaN and huge inputs never reach an integer cast.
    if (!(t >= 0.0)) {
        *cell = 0;
        *fraction = t;
    } else if (t < m_mesh - 1) {
        const int n = static_cast<int>(t);
        *cell = n;
        *fraction = t - n;
    } else {
        *cell = m_mesh - 2;
        *fraction = t - (m_mesh - 2);
    }
}

void Interpolator3d::setCell(int i, int j, int k)
{
    // Consecutive lookups in the same cell skip the eight offset computations.
    if (i == m_cellI && j == m_cellJ && k == m_cellK) {
        return;
    }
    const int32_t base = i * m_planeStride + j * m_rowStride + k * m_componentStride;
    for (int c = 0; c < 8; ++c) {
        // For example, corner 5 (bits 4 and 1) is base + planeStride + componentStride.
        m_corner[c] = base + ((c & 4) != 0 ? m_planeStride : 0) + ((c & 2) != 0 ? m_rowStride : 0) +
                      ((c & 1) != 0 ? m_componentStride : 0);
    }
    // Starts at -1, so the first call always computes the corners.
    m_cellI = i;
    m_cellJ = j;
    m_cellK = k;
}

Interpolator3d::CellFractions Interpolator3d::enterCell(double x, double y, double z)
{
    int i = 0;
    int j = 0;
    int k = 0;
    CellFractions fractions{};
    locate(x, &i, &fractions.x);
    locate(y, &j, &fractions.y);
    locate(z, &k, &fractions.z);
    setCell(i, j, k);
    return fractions;
}

} // namespace camera_image_core
