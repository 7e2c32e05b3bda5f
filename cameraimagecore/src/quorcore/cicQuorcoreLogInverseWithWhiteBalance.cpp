#include "quorcore/cicQuorcoreLogInverseWithWhiteBalance.h"

#include <cstddef>

namespace camera_image_core::quorcore {

namespace {

// The entry of curve nearest to x * (length - 1), rounding halves up; each curve is indexed by its
// own length, and codes outside [0, 1] take the end entries.
double nearestEntry(const std::vector<double>& curve, double x)
{
    const size_t last = curve.size() - 1;
    const double position = x * static_cast<double>(last) + 0.5;
    if (!(position >= 1.0)) {
        return curve.front();
    }
    if (position >= static_cast<double>(last)) {
        return curve.back();
    }
    return curve[static_cast<size_t>(position)];
}

} // namespace

void QuorcoreLogInverseWithWhiteBalance::evaluate(double* r, double* g, double* b, double x) const
{
    *r = (nearestEntry(*m_redCurve, x) - m_offset) * m_redGain + m_offset;
    *g = (nearestEntry(*m_greenCurve, x) - m_offset) * m_greenGain + m_offset;
    *b = (nearestEntry(*m_blueCurve, x) - m_offset) * m_blueGain + m_offset;
}

void QuorcoreLogInverseWithWhiteBalance::setCurves(const std::vector<double>* red, const std::vector<double>* green,
                                                   const std::vector<double>* blue)
{
    m_redCurve = red;
    m_greenCurve = green;
    m_blueCurve = blue;
}

void QuorcoreLogInverseWithWhiteBalance::setGains(double red, double green, double blue)
{
    m_redGain = red;
    m_greenGain = green;
    m_blueGain = blue;
}

} // namespace camera_image_core::quorcore
