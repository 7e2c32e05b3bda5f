/*
 * Builds seven grids of finite-difference derivatives of a uint16 cube once, then uses them for
 * local tricubic interpolation. The constructor runs DerivativeGrid3d along each axis and chains
 * differences for the mixed terms. toStepUnits then rescales each grid to table units per grid
 * step. evaluate finds the cell through enterCell and gathers each channel's 64 corner quantities
 * from the table and the derivative grids. It turns them into polynomial coefficients through the
 * fixed integer matrix and evaluates the cubic at the cell fractions.
 */
#include "lutFunc3D/cicTricubicInterpolator.h"

#include "data/TricubicCoefficients.inc"

#include <cmath>

namespace camera_image_core {

namespace {

// The coefficient table must be a full 64 by 64 matrix, because tricubicCoefficients reads it row
// by row with that stride.
static_assert(TricubicCoefficients::kMatrix.size() == kTricubicTermCount * kTricubicTermCount);

// Corner numbers in the order of the corner quantities.
constexpr int kCornerOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Finite differences along one axis of a grid laid out like the table, scaled by mesh - 1:
// one-sided at the first and last point, central (rounded half up) inside. The results can
// exceed 32 bits for the mixed derivatives of full-range tables, so they are kept in 64.
class DerivativeGrid3d {
public:
    // Strides are stored in axis order plane, row, component, so axis 0 of differenceAlong steps
    // by planeStride and axis 2 by componentStride.
    DerivativeGrid3d(int mesh, int componentStride, int rowStride, int planeStride, int channelOffset)
        : m_mesh(mesh)
        , m_strides{planeStride, rowStride, componentStride}
        , m_channelOffset(channelOffset)
    {
    }

    template <typename T>
    std::vector<int64_t> differenceAlong(const T* grid, int axis) const
    {
        // One-sided differences are multiplied by mesh - 1 and central ones by (mesh - 1)/2. This
        // gives derivatives with respect to a [0, 1] coordinate, which toStepUnits divides back
        // out.
        const int64_t m = m_mesh - 1;
        const int32_t step = m_strides[axis];
        std::vector<int64_t> out(static_cast<size_t>(3) * m_mesh * m_mesh * m_mesh);
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < m_mesh; ++i) {
                for (int j = 0; j < m_mesh; ++j) {
                    for (int k = 0; k < m_mesh; ++k) {
                        // The output is written at the same element index as the input, so a
                        // result grid keeps the table layout and can be differenced again along
                        // another axis.
                        const int32_t e = c * m_channelOffset + i * m_strides[0] + j * m_strides[1] + k * m_strides[2];
                        const int index = axis == 0 ? i : (axis == 1 ? j : k);
                        int64_t value = 0;
                        if (index == 0) {
                            // At the first point only the forward neighbour exists. For example,
                            // with mesh 17 and values 100 then 130, the result is (130 - 100) * 16
                            // = 480.
                            value = (static_cast<int64_t>(grid[e + step]) - grid[e]) * m;
                        } else if (index == m_mesh - 1) {
                            value = (static_cast<int64_t>(grid[e]) - grid[e - step]) * m;
                        } else {
                            const double difference =
                                static_cast<double>(static_cast<int64_t>(grid[e + step]) - grid[e - step]);
                            // Adding 0.5 before truncating rounds the scaled central difference.
                            // For example, with mesh 16 and neighbours differing by 3, 3 * 0.5 *
                            // 15 = 22.5 becomes 23.
                            value = static_cast<int64_t>(std::trunc(difference * 0.5 * static_cast<double>(m) + 0.5));
                        }
                        out[static_cast<size_t>(e)] = value;
                    }
                }
            }
        }
        return out;
    }

private:
    int m_mesh;
    int32_t m_strides[3];
    int32_t m_channelOffset;
};

// Divides a difference grid by (mesh - 1)^order, rounding half up, into table units per grid step.
std::vector<int32_t> toStepUnits(const std::vector<int64_t>& grid, int order, int mesh)
{
    // For example, a first derivative of 480 at mesh 17 becomes 480 / 16 = 30, the change per grid
    // step. Second and third mixed derivatives were scaled once per differencing, so they divide
    // by 16^2 and 16^3.
    const double scale = 1.0 / std::pow(static_cast<double>(mesh - 1), order);
    std::vector<int32_t> out(grid.size());
    for (size_t n = 0; n < grid.size(); ++n) {
        out[n] = static_cast<int32_t>(std::trunc(static_cast<double>(grid[n]) * scale + 0.5));
    }
    return out;
}

} // namespace

// Each coefficient is the dot product of one row of the integer matrix with the 64 corner
// quantities, in the order given by the quantity layout.
void tricubicCoefficients(const double* cornerQuantities, double* coefficients)
{
    for (int row = 0; row < kTricubicTermCount; ++row) {
        const int32_t* weights = TricubicCoefficients::kMatrix.data() + row * kTricubicTermCount;
        double sum = 0.0;
        for (int column = 0; column < kTricubicTermCount; ++column) {
            sum += weights[column] * cornerQuantities[column];
        }
        coefficients[row] = sum;
    }
}

// The powers nest in k, j, i order to match index i + 4j + 16k, so x varies fastest through the
// coefficient array.
double evaluateTricubicPolynomial(const double* coefficients, double x, double y, double z)
{
    double result = 0.0;
    double zPower = 1.0;
    for (int k = 0; k < 4; ++k) {
        double yPower = 1.0;
        for (int j = 0; j < 4; ++j) {
            double xPower = 1.0;
            for (int i = 0; i < 4; ++i) {
                result += coefficients[i + 4 * j + 16 * k] * xPower * yPower * zPower;
                xPower *= x;
            }
            yPower *= y;
        }
        zPower *= z;
    }
    return result;
}

TricubicInterpolator::TricubicInterpolator(std::span<const uint16_t> table, int mesh, LutOrder order)
    : Interpolator3d(table, mesh, order)
{
    // The builder takes the base class strides, so every derivative grid shares the table layout
    // and can be indexed with the same corner offsets.
    const DerivativeGrid3d builder(m_mesh, m_componentStride, m_rowStride, m_planeStride, m_channelOffset);
    const uint16_t* values = table.data();
    const std::vector<int64_t> fx = builder.differenceAlong(values, 0);
    const std::vector<int64_t> fy = builder.differenceAlong(values, 1);
    // Mixed derivatives reuse grids already differenced. fx is differenced again along y and along
    // z, fy along z, and fxy along z for the third derivative.
    const std::vector<int64_t> fxy = builder.differenceAlong(fx.data(), 1);
    m_derivatives[DerivativeX] = toStepUnits(fx, 1, mesh);
    m_derivatives[DerivativeY] = toStepUnits(fy, 1, mesh);
    m_derivatives[DerivativeZ] = toStepUnits(builder.differenceAlong(values, 2), 1, mesh);
    m_derivatives[DerivativeXY] = toStepUnits(fxy, 2, mesh);
    m_derivatives[DerivativeXZ] = toStepUnits(builder.differenceAlong(fx.data(), 2), 2, mesh);
    m_derivatives[DerivativeYZ] = toStepUnits(builder.differenceAlong(fy.data(), 2), 2, mesh);
    m_derivatives[DerivativeXYZ] = toStepUnits(builder.differenceAlong(fxy.data(), 2), 3, mesh);
}

void TricubicInterpolator::evaluate(double* out, double x, double y, double z)
{
    const auto [fx, fy, fz] = enterCell(x, y, z);

    double quantities[kTricubicTermCount];
    double coefficients[kTricubicTermCount];
    for (int c = 0; c < 3; ++c) {
        // Table values are read through m_channel[c] with the corner offset alone. The derivative
        // vectors hold all three channels, so they need the channel start added.
        const int32_t channelStart = c * m_channelOffset;
        for (int n = 0; n < 8; ++n) {
            const int32_t corner = m_corner[kCornerOrder[n]];
            quantities[n] = m_channel[c][corner];
            for (int d = 0; d < DerivativeCount; ++d) {
                // Derivative d of corner n lands at 8(d + 1) + n. Slots 0 to 7 hold the values,
                // then the x, y, z, xy, xz, yz and xyz groups follow in Derivative enum order.
                quantities[8 * (d + 1) + n] = m_derivatives[d][static_cast<size_t>(channelStart + corner)];
            }
        }
        tricubicCoefficients(quantities, coefficients);
        // The derivatives are in grid-step units, so the polynomial is evaluated directly at the
        // cell fractions from enterCell.
        out[c] = evaluateTricubicPolynomial(coefficients, fx, fy, fz);
    }
}

} // namespace camera_image_core
