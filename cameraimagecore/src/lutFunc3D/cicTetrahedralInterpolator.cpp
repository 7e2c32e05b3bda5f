#include "lutFunc3D/cicTetrahedralInterpolator.h"

namespace camera_image_core {

namespace {

// One step of the walk from corner 0 to corner 7: (T[to] - T[from]) * weight.
struct TetrahedronStep {
    int to;
    int from;
};

// The steps weighted by the first, second and third fraction.
struct Tetrahedron {
    TetrahedronStep alongX;
    TetrahedronStep alongY;
    TetrahedronStep alongZ;
};

// Ties fall to the later tetrahedra: fx == fy takes the fx <= fy side.
Tetrahedron selectTetrahedron(double fx, double fy, double fz)
{
    if (fx > fy) {
        if (fy > fz) {
            return {{4, 0}, {6, 4}, {7, 6}};
        }
        if (fz > fx) {
            return {{5, 1}, {7, 5}, {1, 0}};
        }
        return {{4, 0}, {7, 5}, {5, 4}};
    }
    if (fz < fx) {
        return {{6, 2}, {2, 0}, {7, 6}};
    }
    if (fy < fz) {
        return {{7, 3}, {3, 1}, {1, 0}};
    }
    return {{7, 3}, {2, 0}, {3, 2}};
}

} // namespace

TetrahedralInterpolator::TetrahedralInterpolator(std::span<const uint16_t> table, int mesh, LutOrder order)
    : Interpolator3d(table, mesh, order)
{
}

void TetrahedralInterpolator::evaluate(double* out, double x, double y, double z)
{
    const auto [fx, fy, fz] = enterCell(x, y, z);

    const Tetrahedron t = selectTetrahedron(fx, fy, fz);
    const auto step = [this](const uint16_t* channel, TetrahedronStep s) {
        return static_cast<double>(static_cast<int>(channel[m_corner[s.to]]) - channel[m_corner[s.from]]);
    };
    for (int c = 0; c < 3; ++c) {
        const uint16_t* channel = m_channel[c];
        double value = channel[m_corner[0]];
        value += step(channel, t.alongX) * fx;
        value += step(channel, t.alongY) * fy;
        value += step(channel, t.alongZ) * fz;
        out[c] = value;
    }
}

} // namespace camera_image_core
