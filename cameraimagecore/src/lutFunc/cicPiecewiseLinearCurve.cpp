/*
 * Stores knot and value lists trimmed to equal length and evaluates by a linear scan for the first
 * interval that holds x. Nothing is sorted or checked, so the knots must already ascend.
 */
#include "lutFunc/cicPiecewiseLinearCurve.h"

#include <algorithm>

namespace camera_image_core {

PiecewiseLinearCurve::PiecewiseLinearCurve(std::vector<double> knots, std::vector<double> values)
    : m_knots(std::move(knots))
    , m_values(std::move(values))
{
    const size_t count = std::min(m_knots.size(), m_values.size());
    m_knots.resize(count);
    m_values.resize(count);
}

double PiecewiseLinearCurve::evaluate(double x) const
{
    if (m_knots.empty()) {
        return x;
    }
    if (x < m_knots[0]) {
        return m_values[0];
    }
    for (size_t i = 1; i < m_knots.size(); ++i) {
        const double k0 = m_knots[i - 1];
        const double k1 = m_knots[i];
        if (k0 <= x && x <= k1) {
            const double v0 = m_values[i - 1];
            if (k1 == k0) {
                return v0;
            }
            // For example, knots 0 and 1 with values 0 and 2 give 0 + 0.25 * 2 / 1 = 0.5 at x
            // 0.25.
            return v0 + (x - k0) * (m_values[i] - v0) / (k1 - k0);
        }
    }
    return m_values.back();
}

void PiecewiseLinearCurve::prepare() {}

} // namespace camera_image_core
