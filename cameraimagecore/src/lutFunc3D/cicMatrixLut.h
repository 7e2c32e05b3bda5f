#pragma once

#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// A 3x3 matrix (row-major) applied to the RGB triple, each output clamped to [0, 1].
class MatrixLut : public LutFunc3D {
public:
    // The identity.
    MatrixLut();
    explicit MatrixLut(const double* matrix);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    void setMatrix(const double* matrix);

private:
    double m_matrix[9];
};

} // namespace camera_image_core
