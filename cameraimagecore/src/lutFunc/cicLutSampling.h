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

// A non-negative value rounded half up to an int32: 0 for negative values and NaN, INT32_MAX
// where the rounded value would not fit.
inline int32_t roundHalfUpToInt32(double y) noexcept
{
    if (!(y > 0.0)) {
        return 0;
    }
    const double rounded = y + 0.5;
    return rounded < static_cast<double>(INT32_MAX) + 1.0 ? static_cast<int32_t>(rounded) : INT32_MAX;
}

} // namespace camera_image_core
