#pragma once

#include <cstddef>

namespace camera_image_core {

// The cubic Hermite basis on [x0, x1] at x: out = {value at x0, value at x1, slope at x0,
// slope at x1} weights.
void hermiteBasis(double* out, double x, double x0, double x1);

// True when |a - b| <= max(|a|, |b|) * DBL_EPSILON * ulps.
bool isAlmostEqual(unsigned ulps, double a, double b);

// Piecewise-linear lookup of each query in the ascending knots (x, y), found by bisection: the
// first segment [x[j - 1], x[j]] that holds the query. A query outside [x[0], x[knotCount - 1]]
// (or NaN) gives 0 (no clamping); with a single knot a query equal to it gives its value.
void interpolateLinear(int knotCount, const double* x, const double* y, int queryCount, const double* queries,
                       double* out);

// Repairs a noise curve in place: the stretch from the first positive sample to the last sample
// that raised the running maximum is stretched over the indices 0 up to that last sample; the
// samples after it keep their values. A curve without such a stretch is left unchanged.
void makeCurveMonotonic(double* values, size_t count);

} // namespace camera_image_core
