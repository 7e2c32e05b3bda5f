#pragma once

#include "math/cicCubicSpline.h"

#include <array>
#include <cstddef>

namespace camera_image_core {

// A knot table of a fixed-size spline curve: one array per column, knot k in element k.
template <size_t kN>
using KnotColumn = std::array<double, kN>;

// Writes the abscissae of knots 0 to kN - 1 without recomputing the coefficients.
template <size_t kN>
void setKnotAbscissae(CubicSpline& spline, const KnotColumn<kN>& x)
{
    for (size_t k = 0; k < kN; ++k) {
        spline.setX(static_cast<int>(k), false, x[k]);
    }
}

// Writes the values, then the slopes of knots 0 to kN - 1 without recomputing the coefficients.
template <size_t kN>
void setKnotValuesAndSlopes(CubicSpline& spline, const KnotColumn<kN>& y, const KnotColumn<kN>& slope)
{
    for (size_t k = 0; k < kN; ++k) {
        spline.setY(static_cast<int>(k), false, y[k]);
    }
    for (size_t k = 0; k < kN; ++k) {
        spline.setSlope(static_cast<int>(k), false, slope[k]);
    }
}

} // namespace camera_image_core
