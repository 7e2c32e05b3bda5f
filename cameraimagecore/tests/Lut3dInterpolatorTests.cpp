/*
 * Tests the 3D LUT interpolators and Lut3D on small cubes built by the CubeTables helpers. The
 * cubes come in interleaved order, with three channels per grid point, and in planar order, with
 * one block per channel. Tetrahedral results are checked against hand-weighted corners, exact grid
 * points, the two-corner grey diagonal and linear extension past the unit range. Tricubic results
 * are checked against exact monomials, trilinear behaviour on a two-point cube, its derivative
 * grids and the tetrahedral result on a linear ramp. Both interpolators must refuse bad meshes and
 * short tables, and Lut3D must be the identity without a table and keep its previous table when a
 * new one is refused.
 */
#include "CubeTables.h"
#include "ExpectCicSignal.h"
#include "lutFunc3D/cicLut3D.h"
#include "lutFunc3D/cicTetrahedralInterpolator.h"
#include "lutFunc3D/cicTricubicInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::makeCube;
using TestSupport::makeIdentityCube;
using TestSupport::makeScrambledCube;

// A two-point cube whose channel 0 at corner c (c = 4i + 2j + k) is 100 c^2, channel 1 is 800 at
// corner 7 only and channel 2 is 1000 everywhere.
std::vector<uint16_t> makeCornerCube(LutOrder order)
{
    return makeCube(2, order, [](int i, int j, int k, uint16_t* rgb) {
        const int corner = 4 * i + 2 * j + k;
        rgb[0] = static_cast<uint16_t>(100 * corner * corner);
        rgb[1] = corner == 7 ? 800 : 0;
        rgb[2] = 1000;
    });
}

TEST(TetrahedralInterpolator, EachTetrahedronWeighsItsOwnCorners)
{
    // Channel 0 of the corner cube in each of the six tetrahedra, by hand from the corner values
    // 0, 100, 400, 900, 1600, 2500, 3600, 4900.
    const struct {
        const char* tetrahedron;
        double x, y, z;
        double expected;
    } cases[] = {
        {"x > y > z", 0.75, 0.5, 0.25, 1600 * 0.75 + 2000 * 0.5 + 1300 * 0.25},
        {"z > x > y", 0.5, 0.25, 0.75, 2400 * 0.5 + 2400 * 0.25 + 100 * 0.75},
        {"x >= z >= y", 0.75, 0.25, 0.5, 1600 * 0.75 + 2400 * 0.25 + 900 * 0.5},
        {"y >= x > z", 0.5, 0.75, 0.25, 3200 * 0.5 + 400 * 0.75 + 1300 * 0.25},
        {"z > y >= x", 0.25, 0.5, 0.75, 4000 * 0.25 + 800 * 0.5 + 100 * 0.75},
        {"y >= z >= x", 0.25, 0.75, 0.5, 4000 * 0.25 + 400 * 0.75 + 500 * 0.5},
        {"tie x = y goes to the y side", 0.5, 0.5, 0.25, 3200 * 0.5 + 400 * 0.5 + 1300 * 0.25},
    };
    // In the x > y > z case the weights are the differences along the path 000, 100, 110, 111:
    // 1600 - 0, then 3600 - 1600 = 2000, then 4900 - 3600 = 1300, times x, y and z. Each other
    // case follows its own path, and the tie x = y takes the path through 010.
    const std::vector<uint16_t> table = makeCornerCube(LutOrderInterleaved);
    TetrahedralInterpolator interpolator(table, 2, LutOrderInterleaved);
    for (const auto& c : cases) {
        double out[3];
        interpolator.evaluate(out, c.x, c.y, c.z);
        // EXPECT_EQ can be exact because the fractions are quarters and the corners are integers.
        // Channel 2 staying at 1000 shows that the weights sum to one.
        EXPECT_EQ(out[0], c.expected) << c.tetrahedron;
        EXPECT_EQ(out[2], 1000.0) << c.tetrahedron;
    }
}

TEST(TetrahedralInterpolator, GridPointsAreExactAndTheGreyDiagonalUsesTwoCorners)
{
    constexpr int kMesh = 5;
    const std::vector<uint16_t> table = makeScrambledCube(kMesh, LutOrderInterleaved);
    TetrahedralInterpolator interpolator(table, kMesh, LutOrderInterleaved);
    for (int i = 0; i < kMesh; ++i) {
        for (int j = 0; j < kMesh; ++j) {
            for (int k = 0; k < kMesh; ++k) {
                double out[3];
                // With mesh 5 the node spacing is 1/4, so i/4 lands exactly on node i.
                interpolator.evaluate(out, i / 4.0, j / 4.0, k / 4.0);
                // In the interleaved layout, node (i, j, k) sits at entry (i*mesh + j)*mesh + k,
                // with i slowest, and its channels at 3*entry + c.
                const size_t entry = (static_cast<size_t>(i) * kMesh + j) * kMesh + k;
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(out[c], table[3 * entry + c]) << i << j << k << c;
                }
            }
        }
    }
    // Cell (1, 1, 1) at fraction 0.375 along the diagonal.
    const double t = (1 + 0.375) / 4;
    double out[3];
    interpolator.evaluate(out, t, t, t);
    const size_t origin = (1 * kMesh + 1) * kMesh + 1;
    const size_t opposite = (2 * kMesh + 2) * kMesh + 2;
    for (int c = 0; c < 3; ++c) {
        const double low = table[3 * origin + c];
        const double high = table[3 * opposite + c];
        // DOUBLE_EQ allows a few units of rounding in the last place from the weighted sum.
        EXPECT_DOUBLE_EQ(out[c], low + (high - low) * 0.375) << c;
    }
}

TEST(TetrahedralInterpolator, IdentityCubeIsLinearInsideAndBeyondTheUnitRange)
{
    constexpr int kMesh = 3;
    const std::vector<uint16_t> table = makeIdentityCube(kMesh, LutOrderInterleaved);
    TetrahedralInterpolator interpolator(table, kMesh, LutOrderInterleaved);
    // Two of the points lie outside 0 to 1, where the result keeps extending the edge cells
    // linearly rather than clamping.
    const double inputs[][3] = {{0.1, 0.7, 0.35}, {1.0, 1.0, 1.0}, {-0.25, 0.5, 1.5}, {2.0, -1.0, 0.0}};
    for (const auto& in : inputs) {
        double out[3];
        interpolator.evaluate(out, in[0], in[1], in[2]);
        for (int c = 0; c < 3; ++c) {
            // The identity cube's middle points round 32767.5 up.
            EXPECT_NEAR(out[c], 65535 * in[c], 1.0) << in[0] << " " << in[1] << " " << in[2];
        }
    }
    int cell = 0;
    double fraction = 0.0;
    // An input of 1.0 is placed in the last cell, mesh - 2, at fraction 1, not in a cell past the
    // table, so the top corner is reached exactly.
    interpolator.locate(1.0, &cell, &fraction);
    EXPECT_EQ(cell, kMesh - 2);
    EXPECT_EQ(fraction, 1.0);
    double out[3];
    interpolator.evaluate(out, 1.0, 1.0, 1.0);
    EXPECT_EQ(out[0], 65535.0);
    // A NaN coordinate comes out as NaN rather than being clamped to a cell.
    interpolator.evaluate(out, std::numeric_limits<double>::quiet_NaN(), 0.5, 0.5);
    EXPECT_TRUE(std::isnan(out[0]));
}

TEST(Interpolator3d, PlanarAndInterleavedCopiesAgree)
{
    constexpr int kMesh = 4;
    const std::vector<uint16_t> interleaved = makeScrambledCube(kMesh, LutOrderInterleaved);
    // The same scrambled values in the two layouts must give bit-identical results from both
    // interpolators.
    const std::vector<uint16_t> planar = makeScrambledCube(kMesh, LutOrderPlanar);
    TetrahedralInterpolator tetraInterleaved(interleaved, kMesh, LutOrderInterleaved);
    TetrahedralInterpolator tetraPlanar(planar, kMesh, LutOrderPlanar);
    TricubicInterpolator cubicInterleaved(interleaved, kMesh, LutOrderInterleaved);
    TricubicInterpolator cubicPlanar(planar, kMesh, LutOrderPlanar);
    const double inputs[][3] = {{0.1, 0.7, 0.35}, {0.9, 0.2, 0.55}, {0.5, 0.5, 0.99}};
    for (const auto& in : inputs) {
        double a[3];
        double b[3];
        tetraInterleaved.evaluate(a, in[0], in[1], in[2]);
        tetraPlanar.evaluate(b, in[0], in[1], in[2]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a[c], b[c]);
        }
        cubicInterleaved.evaluate(a, in[0], in[1], in[2]);
        cubicPlanar.evaluate(b, in[0], in[1], in[2]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(a[c], b[c]);
        }
    }
}

TEST(Interpolator3d, RefusesAMeshBelowTwoOrATableShorterThanItsMesh)
{
    const std::vector<uint16_t> table = makeIdentityCube(3, LutOrderInterleaved);
    const std::span<const uint16_t> whole(table);
    // Each of these meshes or tables is refused in both layouts by both interpolators. Among them
    // are a table one value short, an empty table, a mesh just past kMaximumMesh and a mesh of
    // 2^30.
    const struct {
        const char* what;
        int mesh;
        std::span<const uint16_t> table;
    } cases[] = {
        {"mesh 1", 1, whole},          {"mesh 0", 0, whole},
        {"negative mesh", -3, whole},  {"one value short", 3, whole.first(whole.size() - 1)},
        {"no table", 2, {}},           {"mesh beyond int32 offsets", Interpolator3d::kMaximumMesh + 1, whole},
        {"huge mesh", 1 << 30, whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const LutOrder order : {LutOrderInterleaved, LutOrderPlanar}) {
            EXPECT_THROW(TetrahedralInterpolator(c.table, c.mesh, order), CicSignal);
            EXPECT_THROW(TricubicInterpolator(c.table, c.mesh, order), CicSignal);
        }
    }
    // A planar mesh-3 table needs 27 entries per channel; 26*3 values fall short and get the table
    // message, while mesh 1 gets the range message.
    TestSupport::expectCicSignal([&] { TetrahedralInterpolator(whole.first(26 * 3), 3, LutOrderPlanar); }, 3,
                                 "3D LUT table is shorter than its mesh");
    TestSupport::expectCicSignal([&] { TetrahedralInterpolator(whole, 1, LutOrderPlanar); }, 3,
                                 "3D LUT mesh must lie between 2 and 894");
}

// Corner quantities of x^i y^j z^k: each derivative of the monomial at each corner.
void monomialCornerQuantities(int i, int j, int k, double* quantities)
{
    // Gives the order-th derivative of t^power at a corner where t is 0 or 1, for orders 0 and 1.
    // The factor is power for a first derivative. The remaining t^(power - order) is 1 when the
    // exponent is 0 and otherwise just at, since at is 0 or 1. For power 3 and order 1 it gives 3
    // at 1 and 0 at 0.
    const auto derivative = [](int power, int order, int at) {
        if (order > power) {
            return 0.0;
        }
        const double factor = order == 1 ? power : 1.0;
        return power - order == 0 ? factor : factor * at;
    };
    // The eight quantities per corner are the value, the three first derivatives, the three mixed
    // second derivatives and the mixed third derivative.
    const int orders[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int q = 0; q < 8; ++q) {
        // Corner n holds x in bit 0, y in bit 1 and z in bit 2; each result is stored at 8 *
        // quantity + corner.
        for (int n = 0; n < 8; ++n) {
            const int cx = n & 1;
            const int cy = (n >> 1) & 1;
            const int cz = (n >> 2) & 1;
            quantities[8 * q + n] =
                derivative(i, orders[q][0], cx) * derivative(j, orders[q][1], cy) * derivative(k, orders[q][2], cz);
        }
    }
}

TEST(TricubicInterpolation, ReproducesEveryMonomialUpToDegreeThreeExactly)
{
    const double points[][3] = {{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {0.5, 0.25, 0.75}, {0.125, 0.875, 0.375}};
    // Term index is i + 4j + 16k, so the x power runs fastest.
    for (int term = 0; term < kTricubicTermCount; ++term) {
        const int i = term % 4;
        const int j = (term / 4) % 4;
        const int k = term / 16;
        double quantities[kTricubicTermCount];
        double coefficients[kTricubicTermCount];
        monomialCornerQuantities(i, j, k, quantities);
        tricubicCoefficients(quantities, coefficients);
        for (int n = 0; n < kTricubicTermCount; ++n) {
            // Each monomial's corner data must map to exactly one coefficient: 1 at its own term
            // and 0 everywhere else.
            ASSERT_EQ(coefficients[n], n == term ? 1.0 : 0.0) << "x^" << i << " y^" << j << " z^" << k;
        }
        for (const auto& p : points) {
            // The points are dyadic, so evaluating the recovered monomial must match pow exactly.
            EXPECT_EQ(evaluateTricubicPolynomial(coefficients, p[0], p[1], p[2]),
                      std::pow(p[0], i) * std::pow(p[1], j) * std::pow(p[2], k));
        }
    }
}

TEST(TricubicInterpolator, TwoPointCubeIsTrilinear)
{
    // With two points per axis the differences are exact for the trilinear function through the
    // corners: 800 x y z at the one corner, so (0.5, 0.5, 0.5) gives 800/8 where the tetrahedral
    // diagonal gives 800/2.
    const std::vector<uint16_t> table = makeCornerCube(LutOrderInterleaved);
    TricubicInterpolator cubic(table, 2, LutOrderInterleaved);
    TetrahedralInterpolator tetrahedral(table, 2, LutOrderInterleaved);
    double out[3];
    cubic.evaluate(out, 0.5, 0.5, 0.5);
    EXPECT_EQ(out[1], 100.0);
    EXPECT_EQ(out[2], 1000.0);
    // Trilinear 800*x*y*z at (0.25, 0.5, 0.75) is 800 * 0.09375 = 75.
    cubic.evaluate(out, 0.25, 0.5, 0.75);
    EXPECT_EQ(out[1], 75.0);
    // The tetrahedral diagonal weighs only corners 0 and 7, giving 800 * 0.5.
    tetrahedral.evaluate(out, 0.5, 0.5, 0.5);
    EXPECT_EQ(out[1], 400.0);
}

TEST(TricubicInterpolator, GridPointsAreExact)
{
    constexpr int kMesh = 5;
    const std::vector<uint16_t> table = makeScrambledCube(kMesh, LutOrderPlanar);
    TricubicInterpolator interpolator(table, kMesh, LutOrderPlanar);
    constexpr size_t kCount = kMesh * kMesh * kMesh;
    for (int i = 0; i < kMesh; ++i) {
        for (int j = 0; j < kMesh; ++j) {
            for (int k = 0; k < kMesh; ++k) {
                double out[3];
                interpolator.evaluate(out, i / 4.0, j / 4.0, k / 4.0);
                const size_t entry = (static_cast<size_t>(i) * kMesh + j) * kMesh + k;
                for (int c = 0; c < 3; ++c) {
                    // In the planar layout, channel c's block starts at c*kCount, with the entries
                    // in the same order as in the interleaved layout.
                    EXPECT_EQ(out[c], table[c * kCount + entry]) << i << j << k << c;
                }
            }
        }
    }
}

TEST(TricubicInterpolator, LinearRampHasItsSlopeAsDerivativeAndMatchesTetrahedral)
{
    constexpr int kMesh = 9;
    // With mesh 9 the largest value is 7000*8 + 123 = 56123, which fits in uint16_t.
    constexpr int kSlope = 7000;
    const std::vector<uint16_t> table = makeCube(kMesh, LutOrderInterleaved, [](int i, int, int, uint16_t* rgb) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint16_t>(kSlope * i + 123);
    });
    TricubicInterpolator cubic(table, kMesh, LutOrderInterleaved);
    for (int d = 0; d < TricubicInterpolator::DerivativeCount; ++d) {
        // Each derivative grid holds one int32 per table value. The x derivative equals the step
        // per grid point, 7000, and the others are 0.
        const auto& grid = cubic.getDerivativeGrid(static_cast<TricubicInterpolator::Derivative>(d));
        ASSERT_EQ(grid.size(), table.size());
        for (const int32_t value : grid) {
            ASSERT_EQ(value, d == TricubicInterpolator::DerivativeX ? kSlope : 0) << "derivative " << d;
        }
    }
    TetrahedralInterpolator tetrahedral(table, kMesh, LutOrderInterleaved);
    const double inputs[][3] = {{0.1, 0.7, 0.35}, {0.93, 0.2, 0.55}, {0.5, 0.5, 0.99}, {1.0, 0.0, 0.3}};
    // On a linear ramp the cubic terms add nothing, so the tricubic and tetrahedral results agree
    // to 1e-9.
    for (const auto& in : inputs) {
        double a[3];
        double b[3];
        cubic.evaluate(a, in[0], in[1], in[2]);
        tetrahedral.evaluate(b, in[0], in[1], in[2]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a[c], b[c], 1e-9);
        }
    }
}

TEST(Lut3D, WithoutTableIsTheIdentity)
{
    // Mesh 0 means no table: the inputs come back unchanged, even outside 0 to 1, and the reported
    // info is scale 1, mesh 0, interleaved.
    const Lut3D lut(0);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    lut.evaluate(&r, &g, &b, -0.5, 0.25, 3.0);
    EXPECT_EQ(r, -0.5);
    EXPECT_EQ(g, 0.25);
    EXPECT_EQ(b, 3.0);
    int scale = 0;
    int mesh = -1;
    LutOrder order = LutOrderPlanar;
    lut.getTableInfo(scale, mesh, order);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(mesh, 0);
    EXPECT_EQ(order, LutOrderInterleaved);
}

TEST(Lut3D, IdentityTableDividedByItsScaleReturnsTheInputsInBothModes)
{
    constexpr int kMesh = 17;
    const std::vector<uint16_t> table = makeIdentityCube(kMesh, LutOrderPlanar);
    for (const int mode : {0, 1}) {
        // The identity table's values reach 65535, so dividing by the scale of 65535 brings the
        // output back to the inputs, within 1e-5, in both modes.
        const Lut3D lut(kMesh, table, LutOrderPlanar, 65535, mode);
        for (const double v : {0.0, 0.1, 0.33, 0.5, 0.77, 1.0}) {
            double r = 0.0;
            double g = 0.0;
            double b = 0.0;
            lut.evaluate(&r, &g, &b, v, 1.0 - v, 0.5 * v);
            EXPECT_NEAR(r, v, 1e-5) << "mode " << mode;
            EXPECT_NEAR(g, 1.0 - v, 1e-5) << "mode " << mode;
            EXPECT_NEAR(b, 0.5 * v, 1e-5) << "mode " << mode;
        }
    }
}

TEST(Lut3D, RefusedTableLeavesThePreviousOneInstalled)
{
    const std::vector<uint16_t> table = makeIdentityCube(5, LutOrderInterleaved);
    int owner = 0;
    for (const int mode : {0, 1}) {
        Lut3D lut(5, table, LutOrderInterleaved, 65535, mode);
        lut.setUserData(&owner);
        // Mesh 1 is below the allowed range, and mesh 6 needs more values than the mesh-5 table
        // holds; both throw.
        EXPECT_THROW(lut.setTable(1, table, LutOrderPlanar, 1), CicSignal);
        EXPECT_THROW(lut.setTable(6, table, LutOrderPlanar, 1), CicSignal);
        int scale = 0;
        int mesh = 0;
        LutOrder order = LutOrderPlanar;
        lut.getTableInfo(scale, mesh, order);
        EXPECT_EQ(scale, 65535);
        EXPECT_EQ(mesh, 5);
        EXPECT_EQ(order, LutOrderInterleaved);
        // The user data pointer also survives the refused calls.
        EXPECT_EQ(lut.getUserData(), &owner);
        double r = 0.0;
        double g = 0.0;
        double b = 0.0;
        lut.evaluate(&r, &g, &b, 0.25, 0.5, 0.75);
        EXPECT_NEAR(r, 0.25, 1e-5);
        EXPECT_NEAR(b, 0.75, 1e-5);
    }
    // A table given with mesh 0 is refused, unlike the table-less Lut3D(0).
    EXPECT_THROW(Lut3D(0, table, LutOrderInterleaved, 1, 0), CicSignal);
}

} // namespace
} // namespace camera_image_core
