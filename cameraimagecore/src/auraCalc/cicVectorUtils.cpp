/*
 * Small numeric helpers on double vectors: a shifted normalised sinc, full linear convolution, a
 * symmetric Hamming window, a two-variable least-squares fit and a checked range copy.
 */
#include "cicVectorUtils.h"

#include "error/cicExceptions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace camera_image_core {

std::vector<double> sincVector(size_t n, double centre, double shift)
{
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) - centre - shift;
        // Entry i is sin(πt)/(πt) at t = i - centre - shift, set to 1 where t is within
        // DBL_EPSILON of zero to avoid 0/0.
        values[i] = std::fabs(t) <= DBL_EPSILON ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    }
    return values;
}

std::vector<double> convolve(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.empty() || b.empty()) {
        return {};
    }
    // The full convolution has a.size() + b.size() - 1 entries; either input empty gives an empty
    // result.
    std::vector<double> result(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j) {
            result.at(i + j) += a.at(i) * b.at(j);
        }
    }
    return result;
}

std::vector<double> hammingWindow(size_t n)
{
    if (n == 1) {
        return {1.0};
    }
    std::vector<double> window(n);
    const double span = static_cast<double>(n) - 1.0;
    // Only the first half is computed and then mirrored. With n = 5 the span is 4 and the window
    // reads 0.08, 0.54, 1, 0.54, 0.08; n = 0 gives an empty window.
    for (size_t i = 0; i < (n + 1) / 2; ++i) {
        window[i] = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / span);
        window[n - 1 - i] = window[i];
    }
    return window;
}

bool solveLeastSquares2(const std::vector<double>& first, const std::vector<double>& second,
                        const std::vector<double>& values, double& a, double& b)
{
    double ff = 0.0, ss = 0.0, fs = 0.0, fy = 0.0, sy = 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        ff += first[i] * first[i];
        ss += second[i] * second[i];
        fs += first[i] * second[i];
        fy += first[i] * values[i];
        sy += second[i] * values[i];
    }
    // Solves the 2x2 normal equations for values ≈ a·first + b·second; a zero determinant
    // (collinear or all-zero columns) returns false and leaves a and b untouched.
    const double determinant = ff * ss - fs * fs;
    if (determinant == 0.0) {
        return false;
    }
    a = (ss * fy - fs * sy) / determinant;
    b = (ff * sy - fs * fy) / determinant;
    return true;
}

void replaceElements(std::vector<double>& target, int64_t first, int64_t last, const std::vector<double>& values)
{
    const int64_t size = static_cast<int64_t>(target.size());
    // first and last are inclusive indices, so values must hold exactly last - first + 1 entries.
    if (first < 0 || last >= size || last - first + 1 != static_cast<int64_t>(values.size())) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Replace sekected elements of vector: improper parameters");
    }
    std::copy(values.begin(), values.end(), target.begin() + first);
}

} // namespace camera_image_core
