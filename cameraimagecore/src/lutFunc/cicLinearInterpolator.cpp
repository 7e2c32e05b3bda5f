/*
 * Evaluates piecewise-linear curves from integer knot tables scaled by divisors, and builds the
 * wireless video tone curve on one such table. The divisors are held as doubles, so knot positions
 * and values divide without integer truncation.
 */
#include "lutFunc/cicLinearInterpolator.h"

namespace camera_image_core {

namespace {

constexpr int kWirelessKnotCount = 7;
constexpr int kWirelessDivisor = 16;
constexpr uint16_t kWirelessAbscissae[kWirelessKnotCount] = {0, 1, 5, 7, 10, 12, 16};
constexpr uint8_t kWirelessValues[kWirelessKnotCount] = {0, 0, 8, 11, 14, 15, 16};

} // namespace

LinearInterpolator::LinearInterpolator(const uint16_t* abscissae, const uint8_t* values, int abscissaDivisor,
                                       int valueDivisor, int count)
    : m_abscissae(abscissae)
    , m_values(values)
    , m_abscissaDivisor(abscissaDivisor)
    , m_valueDivisor(valueDivisor)
    , m_count(count)
{
}

double LinearInterpolator::evaluate(double x) const
{
    // A table without knots has nothing to read.
    if (!m_abscissae || !m_values || m_count <= 0) {
        return x;
    }
    const auto knotX = [this](int i) { return m_abscissae[i] / m_abscissaDivisor; };
    if (x < knotX(0)) {
        return m_values[0] / m_valueDivisor;
    }
    // Example with the wireless table: x = 6/16 lies in [5/16, 7/16], so (1/16) * (11 - 8) /
    // (2/16) + 8 = 9.5, and 9.5 / 16 gives 0.59375.
    for (int i = 1; i < m_count; ++i) {
        const double x0 = knotX(i - 1);
        const double x1 = knotX(i);
        if (x0 <= x && x <= x1) {
            const double v0 = m_values[i - 1];
            // Two knots at one abscissa: the left knot's value, not 0/0.
            if (x1 == x0) {
                return v0 / m_valueDivisor;
            }
            return ((x - x0) * (m_values[i] - v0) / (x1 - x0) + v0) / m_valueDivisor;
        }
    }
    // Reached above the last knot, and also for NaN, which fails every comparison above.
    return m_values[m_count - 1] / m_valueDivisor;
}

void LinearInterpolator::prepare() {}

WirelessVideoOptimized::WirelessVideoOptimized()
    : m_curve(kWirelessAbscissae, kWirelessValues, kWirelessDivisor, kWirelessDivisor, kWirelessKnotCount)
{
}

double WirelessVideoOptimized::evaluate(double x) const
{
    return m_curve.evaluate(x);
}

void WirelessVideoOptimized::prepare() {}

} // namespace camera_image_core
