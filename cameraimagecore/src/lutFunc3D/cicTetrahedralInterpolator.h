#pragma once

#include "lutFunc3D/cicInterpolator3d.h"

namespace camera_image_core {

// Interpolates within one of the six tetrahedra of the current cell that the fractions select,
// from four corners: the interpolator of every cube the system builds.
class TetrahedralInterpolator : public Interpolator3d {
public:
    TetrahedralInterpolator(std::span<const uint16_t> table, int mesh, LutOrder order);

    void evaluate(double* out, double x, double y, double z) override;
};

} // namespace camera_image_core
