#pragma once

namespace camera_image_core {

// A CIE 1931 (x, y) chromaticity.
class Chromaticity {
public:
    constexpr Chromaticity(double x, double y)
        : m_x(x)
        , m_y(y)
    {
    }

    constexpr double getX() const { return m_x; }
    constexpr double getY() const { return m_y; }

    // The XYZ tristimulus of luminance 1: (x/y, 1, (1 - x - y)/y).
    void toXyz(double* xyz) const;

private:
    double m_x;
    double m_y;
};

// The red, green and blue primaries of an RGB colour space.
struct ColorPrimaries {
    Chromaticity red;
    Chromaticity green;
    Chromaticity blue;
};

} // namespace camera_image_core
