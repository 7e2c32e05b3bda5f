#pragma once

#include "datasets/cicDatasetRecords.h"

#include <vector>

namespace camera_image_core {

// Evaluation of the noise model (Noise4dLutDatasetRecord) into per-level noise curves.

// Interpolates the table's curves of the eight grid points around (value0, value1, value2)
// multilinearly into out (table.yCount doubles). On each axis a value outside the knots takes
// the end knot alone (no extrapolation). A table whose dimensions do not match the axes, or an
// empty axis, throws CicSignal 3.
void evaluateTable4d(const std::vector<double>& axis0, const std::vector<double>& axis1,
                     const std::vector<double>& axis2, const Noise4dTable& table, double* out, double value0,
                     double value1, double value2);

// Evaluates sigmaY into outY (one value per level of yPoints), and sigmaCb and sigmaCr into
// outCb and outCr when both are given.
void evaluateNoise4dLutTables(const Noise4dLutDatasetRecord& record, double* outY, double* outCb, double* outCr,
                              double cct, double tint, double exposureIndex);

// Three noise curves over 2^bits uniform levels from 0 to the last level of yPoints, linearly
// interpolated between the levels of the model; a null output is skipped. A model with fewer than
// two levels throws CicSignal 3.
void sampleNoise4dLutCurves(int bits, const Noise4dLutDatasetRecord& record, double* outY, double* outCb, double* outCr,
                            double cct, double tint, double exposureIndex);

} // namespace camera_image_core
