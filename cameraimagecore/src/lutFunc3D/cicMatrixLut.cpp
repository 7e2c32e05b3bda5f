/*
 * Applies a stored row-major 3x3 matrix to an RGB triple and clamps each result to [0, 1]. The
 * default constructor delegates to the matrix constructor with the identity, and setMatrix can
 * replace the matrix at any time.
 */
#include "lutFunc3D/cicMatrixLut.h"

#include "lutFunc/cicLutSampling.h"
#include "math/cicMatrix3x3.h"

namespace camera_image_core {

MatrixLut::MatrixLut()
    : MatrixLut(kIdentityMatrix3x3)
{
}

MatrixLut::MatrixLut(const double* matrix)
{
    setMatrix(matrix);
}

void MatrixLut::setMatrix(const double* matrix)
{
    copyMatrix3x3(matrix, m_matrix);
}

void MatrixLut::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    multiplyMatrix3x3Vector(m_matrix, rOut, gOut, bOut, r, g, b);
    *rOut = clampUnit(*rOut);
    *gOut = clampUnit(*gOut);
    *bOut = clampUnit(*bOut);
}

void MatrixLut::prepare() {}

} // namespace camera_image_core
