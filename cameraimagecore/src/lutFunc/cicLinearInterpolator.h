#pragma once

#include "lutFunc/cicLutFunc.h"

#include <cstdint>

namespace camera_image_core {

// A piecewise-linear curve through count knots (abscissae[i]/abscissaDivisor,
// values[i]/valueDivisor), flat beyond both ends; a knot belongs to the interval on its left.
// The knot tables are not copied and must outlive the curve. Without knots it is the identity.
class LinearInterpolator : public LutFunc {
public:
    LinearInterpolator(const uint16_t* abscissae, const uint8_t* values, int abscissaDivisor, int valueDivisor,
                       int count);

    double evaluate(double x) const override;
    void prepare() override;

private:
    const uint16_t* m_abscissae;
    const uint8_t* m_values;
    double m_abscissaDivisor;
    double m_valueDivisor;
    int32_t m_count;
};

// The tone curve of the wireless video output: seven knots in sixteenths,
// (0, 0), (1, 0), (5, 8), (7, 11), (10, 14), (12, 15), (16, 16).
class WirelessVideoOptimized : public LutFunc {
public:
    WirelessVideoOptimized();

    double evaluate(double x) const override;
    void prepare() override;

private:
    LinearInterpolator m_curve;
};

} // namespace camera_image_core
