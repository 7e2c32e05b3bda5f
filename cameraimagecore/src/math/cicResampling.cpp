#include "math/cicResampling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace camera_image_core {

namespace {

// A sample counts as rising when it exceeds the running maximum by more than this.
constexpr double kRiseTolerance = 1e-12;

} // namespace

void hermiteBasis(double* out, double x, double x0, double x1)
{
    const double h = x1 - x0;
    const double t = (x - x0) / h;
    const double u = 1.0 - t;
    out[0] = (1.0 + 2.0 * t) * u * u;
    out[1] = (3.0 - 2.0 * t) * t * t;
    out[2] = h * t * u * u;
    out[3] = -h * t * t * u;
}

bool isAlmostEqual(unsigned ulps, double a, double b)
{
    return std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * DBL_EPSILON * ulps;
}

void interpolateLinear(int knotCount, const double* x, const double* y, int queryCount, const double* queries,
                       double* out)
{
    for (int q = 0; q < queryCount; ++q) {
        const double v = queries[q];
        // Written so that a NaN query gives 0 as well.
        if (knotCount < 1 || !(v >= x[0] && v <= x[knotCount - 1])) {
            out[q] = 0.0;
            continue;
        }
        if (knotCount == 1) {
            out[q] = y[0];
            continue;
        }
        // The first segment j whose upper knot reaches v; its lower knot is at most v, since x[0]
        // is and the knots before x[j] are below v.
        const int j = static_cast<int>(std::lower_bound(x + 1, x + knotCount - 1, v) - x);
        out[q] = y[j - 1] + (v - x[j - 1]) * (y[j] - y[j - 1]) / (x[j] - x[j - 1]);
    }
}

void makeCurveMonotonic(double* values, size_t count)
{
    int64_t first = -1;
    int64_t last = -1;
    double runningMaximum = -1.0;
    for (size_t i = 0; i < count; ++i) {
        if (first < 0 && values[i] > 0.0) {
            first = static_cast<int64_t>(i);
        }
        if (values[i] > runningMaximum + kRiseTolerance) {
            last = static_cast<int64_t>(i);
            runningMaximum = values[i];
        }
    }
    if (first < 0 || last <= first) {
        return;
    }
    // Each source index lies ahead of k, so only samples not yet overwritten are read. For
    // k = last it is last + 1, which lies past the end when the curve rises up to its final
    // sample: that entry then keeps its own value.
    const int64_t lastIndex = static_cast<int64_t>(count) - 1;
    const double span = static_cast<double>(last - first);
    for (int64_t k = 0; k <= last; ++k) {
        const double position = first + 1 + (k + 1) * span / (last + 1) + 0.5;
        const int64_t source = std::min(static_cast<int64_t>(position), lastIndex);
        values[k] = values[source];
    }
}

} // namespace camera_image_core
