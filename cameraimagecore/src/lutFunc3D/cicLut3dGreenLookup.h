#pragma once

#include "lutFunc/cicLutFunc.h"
#include "lutFunc3D/cicLut3D.h"

#include <cstdint>
#include <span>

namespace camera_image_core {

// The green output of a cube along its grey axis: evaluate(x) is the green channel of the cube
// at (x, x, x), interpolated tetrahedrally. Without a table it is the identity.
class Lut3dGreenLookup : public LutFunc {
public:
    Lut3dGreenLookup();

    double evaluate(double x) const override;
    void prepare() override;

    // Lut3D::setTable of the owned cube (the table stays the caller's).
    void setTable(int mesh, std::span<const uint16_t> table, LutOrder order, int scale);

private:
    Lut3D m_cube;
};

} // namespace camera_image_core
