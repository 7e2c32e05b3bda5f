#pragma once

namespace TestSupport {

// The piecewise-linear lookup as a scan of every segment for each query, as the library did it
// before it searched by bisection: the values interpolateLinear must reproduce bit for bit.
inline void scanningInterpolation(int knotCount, const double* x, const double* y, int queryCount,
                                  const double* queries, double* out)
{
    for (int q = 0; q < queryCount; ++q) {
        const double v = queries[q];
        if (knotCount < 1 || v < x[0] || v > x[knotCount - 1]) {
            out[q] = 0.0;
            continue;
        }
        for (int j = 1; j < knotCount; ++j) {
            if (x[j - 1] <= v && v <= x[j]) {
                out[q] = y[j - 1] + (v - x[j - 1]) * (y[j] - y[j - 1]) / (x[j] - x[j - 1]);
                break;
            }
        }
    }
}

} // namespace TestSupport
