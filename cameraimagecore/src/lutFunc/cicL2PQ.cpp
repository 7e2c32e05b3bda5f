#include "lutFunc/cicL2PQ.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

// The power is taken of the magnitude and the sign of the input put back.
template <typename Curve>
double mirrored(double x, Curve&& curve)
{
    return x < 0.0 ? -curve(-x) : curve(x);
}

} // namespace

// The ST 2084 constants m1 = 2610/16384, m2 = 2523/32, c1 = 3424/4096, c2 = 2413/128 and
// c3 = 2392/128, with the reciprocals of m1 and m2.
L2PQ::L2PQ()
    : m_m1(0.1593017578125)
    , m_m2(78.84375)
    , m_inverseM1(6.277394636015326)
    , m_inverseM2(0.012683313515655966)
    , m_c1(0.8359375)
    , m_c2(18.8515625)
    , m_c3(18.6875)
{
}

double L2PQ::evaluate(double x) const
{
    return mirrored(x, [this](double v) {
        const double p = std::pow(v, m_m1);
        return std::pow((m_c2 * p + m_c1) / (m_c3 * p + 1.0), m_m2);
    });
}

void L2PQ::prepare() {}

double L2PQ::inverse(double y) const
{
    return mirrored(y, [this](double v) {
        const double q = std::pow(v, m_inverseM2);
        return std::pow(std::max(q - m_c1, 0.0) / (m_c2 - m_c3 * q), m_inverseM1);
    });
}

} // namespace camera_image_core
