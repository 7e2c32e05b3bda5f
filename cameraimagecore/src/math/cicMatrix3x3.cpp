/*
 * Provides row-major 3x3 helpers for the colour pipeline: products, the inverse by adjugate, row
 * normalisation, rounding to integers and a saturation mix. multiplyMatrix3x3 builds its result in
 * a local array, so out may alias a or b. multiplyMatrix3x3Vector takes its inputs by value, so
 * its outputs may alias anything.
 */
#include "math/cicMatrix3x3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace camera_image_core {

void multiplyMatrix3x3(const double* a, const double* b, double* out)
{
    // Building into a local array keeps entries of a or b that are still needed from being
    // overwritten when out aliases them.
    double product[9];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            product[3 * row + column] =
                a[3 * row] * b[column] + a[3 * row + 1] * b[3 + column] + a[3 * row + 2] * b[6 + column];
        }
    }
    copyMatrix3x3(product, out);
}

void multiplyMatrix3x3Vector(const double* m, double* rOut, double* gOut, double* bOut, double r, double g, double b)
{
    *rOut = m[0] * r + m[1] * g + m[2] * b;
    *gOut = m[3] * r + m[4] * g + m[5] * b;
    *bOut = m[6] * r + m[7] * g + m[8] * b;
}

void multiplyMatrix3x3Int(const int32_t* m, int32_t a, int32_t b, int32_t c, int32_t* out1, int32_t* out2,
                          int32_t* out3)
{
    auto row = [&](int i) {
        // Products and sums are formed in 64 bits and only the final sum is converted back to
        // int32_t.
        return static_cast<int32_t>(int64_t{m[3 * i]} * a + int64_t{m[3 * i + 1]} * b + int64_t{m[3 * i + 2]} * c);
    };
    *out1 = row(0);
    *out2 = row(1);
    *out3 = row(2);
}

void copyMatrix3x3(const double* src, double* dst)
{
    std::copy_n(src, 9, dst);
}

void diagonalMatrix3x3(const double* v, double* out)
{
    std::fill_n(out, 9, 0.0);
    out[0] = v[0];
    out[4] = v[1];
    out[8] = v[2];
}

void invertMatrix3x3(const double* m, double* dst, bool* ok)
{
    *ok = true;
    // This is the rule of Sarrus: three positive diagonal products minus three negative ones.
    const double det = m[0] * m[4] * m[8] + m[5] * m[1] * m[6] + m[7] * m[3] * m[2] - m[6] * m[4] * m[2] -
                       m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
    // Only an exact zero is rejected; a determinant that is tiny but nonzero still inverts.
    if (det == 0.0) {
        *ok = false;
        return;
    }
    const double f = 1.0 / det;
    // Each entry is an adjugate cofactor over det. For example, dst[1] = -(m1 m8 - m2 m7) is the
    // negated minor of row 1, column 0. Entries of m are read while dst is written, hence the
    // distinctness rule.
    dst[0] = (m[4] * m[8] - m[5] * m[7]) * f;
    dst[1] = (m[2] * m[7] - m[1] * m[8]) * f;
    dst[2] = (m[1] * m[5] - m[4] * m[2]) * f;
    dst[3] = (m[5] * m[6] - m[3] * m[8]) * f;
    dst[4] = (m[0] * m[8] - m[6] * m[2]) * f;
    dst[5] = (m[2] * m[3] - m[0] * m[5]) * f;
    dst[6] = (m[3] * m[7] - m[6] * m[4]) * f;
    dst[7] = (m[1] * m[6] - m[0] * m[7]) * f;
    dst[8] = (m[0] * m[4] - m[3] * m[1]) * f;
}

void normalizeMatrixRows(const double* m, double* out)
{
    // largest starts at 0, so negative row sums never win. Example: row sums of 2, 1 and 0.5
    // divide every entry by 2.
    double largest = 0.0;
    for (int row = 0; row < 3; ++row) {
        largest = std::max(largest, m[3 * row] + m[3 * row + 1] + m[3 * row + 2]);
    }
    // Without a positive row sum there is nothing to normalise by.
    if (largest == 1.0 || largest == 0.0) {
        copyMatrix3x3(m, out);
        return;
    }
    for (int i = 0; i < 9; ++i) {
        out[i] = m[i] / largest;
    }
}

void roundMatrix3x3ToInt(const double* src, int32_t* dst, int factor)
{
    for (int i = 0; i < 9; ++i) {
        // Example: 2.5 rounds to 3 and -2.5 to -3.
        dst[i] = static_cast<int32_t>(std::lround(src[i] * factor));
    }
}

void copyLut3dTable(const uint16_t* src, uint16_t* dst, int mesh)
{
    // A mesh of zero or less copies nothing. A mesh of 33 copies 3 * 33^3 = 107811 values.
    if (mesh <= 0) {
        return;
    }
    const size_t points = static_cast<size_t>(mesh);
    std::copy_n(src, points * points * points * 3, dst);
}

void saturationMatrix(const double* m, const double* w, double* out, double s)
{
    double luma[3];
    for (int column = 0; column < 3; ++column) {
        // luma[column] is w^T m for that column, the luma the matrix yields from a unit input on
        // that channel.
        luma[column] = w[0] * m[column] + w[1] * m[3 + column] + w[2] * m[6 + column];
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // When w sums to 1, w^T out equals w^T m for every s, so luma is preserved.
            out[3 * row + column] = s * m[3 * row + column] + (1.0 - s) * luma[column];
        }
    }
}

} // namespace camera_image_core
