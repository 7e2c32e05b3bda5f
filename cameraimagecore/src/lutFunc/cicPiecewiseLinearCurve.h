#pragma once

#include "lutFunc/cicLutFunc.h"

#include <vector>

namespace camera_image_core {

// A piecewise-linear curve through its own copy of ascending knots (knots[i], values[i]): the
// first value below the first knot, the last value beyond the last; x on a knot belongs to the
// interval on its left, and an interval of zero width gives its left value. Without knots it is
// the identity.
class PiecewiseLinearCurve : public LutFunc {
public:
    // Takes the shorter length of the two.
    PiecewiseLinearCurve(std::vector<double> knots, std::vector<double> values);

    double evaluate(double x) const override;
    void prepare() override;

private:
    std::vector<double> m_knots;
    std::vector<double> m_values;
};

} // namespace camera_image_core
