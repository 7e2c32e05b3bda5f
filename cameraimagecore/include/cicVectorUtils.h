#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace camera_image_core {

// Signal primitives of the polyphase filter design.

// n samples of sin(pi t) / (pi t) at t = i - centre - shift; exactly 1 where |t| <= DBL_EPSILON.
std::vector<double> sincVector(size_t n, double centre, double shift);

// The full linear convolution of a and b: |a| + |b| - 1 values, none when either is empty.
std::vector<double> convolve(const std::vector<double>& a, const std::vector<double>& b);

// The n-point Hamming window 0.54 - 0.46 cos(2 pi i / (n - 1)); the second half mirrors the first,
// so the window is exactly symmetric. A single point is 1.
std::vector<double> hammingWindow(size_t n);

// The least-squares fit values_i ~ a * first_i + b * second_i over columns of equal length, solved
// from the 2x2 normal equations. False, with a and b untouched, when the normal equations are
// singular (the columns are linearly dependent).
bool solveLeastSquares2(const std::vector<double>& first, const std::vector<double>& second,
                        const std::vector<double>& values, double& a, double& b);

// Overwrites target[first .. last] (both included) with values. CicSignal 3, with target unchanged,
// unless the range lies within target and holds exactly as many elements as values.
void replaceElements(std::vector<double>& target, int64_t first, int64_t last, const std::vector<double>& values);

} // namespace camera_image_core
