#pragma once

#include <cstdint>

namespace camera_image_core {

// The sampling rules shared by every tabulation of the library.

// Distance between the sample positions of count samples over [0, 1]. The positions are
// accumulated (0, step, step + step, ...), not computed as i / (count - 1).
inline double unitSampleStep(int64_t count) noexcept
{
    return count > 1 ? 1.0 / static_cast<double>(count - 1) : 0.0;
}

inline double clampUnit(double y) noexcept
{
    return y < 0.0 ? 0.0 : (y > 1.0 ? 1.0 : y);
}

// A function value as an integer code: 0 below 0 (and for NaN), maxValue above 1, else
// y * maxValue rounded half up.
inline int quantiseSample(double y, int maxValue) noexcept
{
    const double v = y > 1.0 ? maxValue : (y > 0.0 ? y * maxValue : 0.0);
    return static_cast<int>(v + 0.5);
}

} // namespace camera_image_core
