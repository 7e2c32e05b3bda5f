#pragma once

#include "math/cicCubicSpline.h"

#include <array>
#include <cstddef>

namespace camera_image_core {

// A knot table of a fixed-size spline curve: one array per column, knot k in element k.
template <size_t N>
using KnotColumn = std::array<double, N>;

// Writes the abscissae of knots 0 to N - 1 without recomputing the coefficients.
template <size_t N>
void setKnotAbscissae(CubicSpline& spline, const KnotColumn<N>& x)
{
    for (size_t k = 0; k < N; ++k) {
        spline.setX(static_cast<int>(k), false, x[k]);
    }
}

// Writes the values, then the slopes of knots 0 to N - 1 without recomputing the coefficients.
template <size_t N>
void setKnotValuesAndSlopes(CubicSpline& spline, const KnotColumn<N>& y, const KnotColumn<N>& slope)
{
    for (size_t k = 0; k < N; ++k) {
        spline.setY(static_cast<int>(k), false, y[k]);
    }
    for (size_t k = 0; k < N; ++k) {
        spline.setSlope(static_cast<int>(k), false, slope[k]);
    }
}

} // namespace camera_image_core
