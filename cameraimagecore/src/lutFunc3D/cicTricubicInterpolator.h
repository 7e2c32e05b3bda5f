#pragma once

#include "lutFunc3D/cicInterpolator3d.h"

#include <array>
#include <cstdint>
#include <vector>

namespace camera_image_core {

// Corner quantities of a unit cell: f, df/dx, df/dy, df/dz, d2f/dxdy, d2f/dxdz, d2f/dydz and
// d3f/dxdydz in this order, each at the corners (0,0,0), (1,0,0), (0,1,0), (1,1,0), (0,0,1),
// (1,0,1), (0,1,1), (1,1,1) (first axis fastest): quantity q of corner n is element 8q + n.
// Derivatives are in units of one cell.
inline constexpr int kTricubicTermCount = 64;

// The coefficients a of the local tricubic polynomial through the 64 corner quantities.
void tricubicCoefficients(const double* cornerQuantities, double* coefficients);
// sum over i, j, k in 0..3 of a[i + 4j + 16k] * x^i * y^j * z^k.
double evaluateTricubicPolynomial(const double* coefficients, double x, double y, double z);

// Local tricubic interpolation: per cell, the cubic polynomial matching the table values and the
// finite-difference first, mixed second and mixed third derivatives at the eight corners.
// The seven derivative grids are built once at construction.
class TricubicInterpolator : public Interpolator3d {
public:
    enum Derivative : int {
        DerivativeX = 0,
        DerivativeY,
        DerivativeZ,
        DerivativeXY,
        DerivativeXZ,
        DerivativeYZ,
        DerivativeXYZ,
        DerivativeCount,
    };

    TricubicInterpolator(std::span<const uint16_t> table, int mesh, LutOrder order);

    void evaluate(double* out, double x, double y, double z) override;

    // A derivative grid with the table's layout, in table units per grid step.
    const std::vector<int32_t>& getDerivativeGrid(Derivative derivative) const { return m_derivatives[derivative]; }

private:
    std::array<std::vector<int32_t>, DerivativeCount> m_derivatives;
};

} // namespace camera_image_core
