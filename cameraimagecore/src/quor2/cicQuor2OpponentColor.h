#pragma once

namespace camera_image_core {

// The opponent colour space of the first-generation video renderings: luma Y and the chroma axes
// x (blue-yellow) and y (red-green), and back.
struct OpponentColor {
    double luma;
    double x;
    double y;
};

inline OpponentColor toOpponent(double r, double g, double b)
{
    return {0.2126 * r + 0.7152 * g + 0.0722 * b, -0.1620294 * r - 0.5450774 * g + 0.70710678 * b,
            0.7071068 * r - 0.6422692 * g - 0.06483758 * b};
}

inline void fromOpponent(const OpponentColor& c, double* r, double* g, double* b)
{
    *r = c.luma + 1.1135518 * c.y;
    *g = c.luma - 0.1324583 * c.x - 0.3310138 * c.y;
    *b = c.luma + 1.3121073 * c.x;
}

} // namespace camera_image_core
