#pragma once

#include <vector>

namespace camera_image_core {

// A cubic Hermite spline with editable knots (position, value, slope). Interval i covers
// x[i] <= v < x[i+1]; the spline continues flat beyond both ends. Coefficients are recomputed
// only on request (the update flag of the setters, or updateCoefficients), so several knots can
// be edited before one recomputation.
class CubicSpline {
public:
    // knotCount < 0 throws std::bad_array_new_length.
    explicit CubicSpline(int knotCount);

    double evaluate(double v) const;
    void updateCoefficients();

    // Each setter checks k (CicSignal 1 "illegal knot index") before changing anything.
    void setX(int k, bool update, double value);
    void setY(int k, bool update, double value);
    void setSlope(int k, bool update, double value);
    // y[k] := value * (1 - weight) + weight * y[k].
    void blendY(int k, bool update, double value, double weight);
    // slope[k] := value * (1 - weight) + weight * slope[k].
    void blendSlope(int k, bool update, double value, double weight);

    // Interval k becomes the constant y[k]. An index outside the knots is ignored.
    void flattenInterval(int k);
    // Interval k becomes the line y[k] + slope[k] * t.
    void linearizeInterval(int k);
    // checkKnotIndex, then updateAround.
    void update(int k);
    // Recomputes the intervals that start or end at knot k.
    void updateAround(int k);
    // Recomputes the cubic and quadratic coefficients of interval i; other indices are ignored.
    void updateInterval(int i);
    void checkKnotIndex(int k) const;

private:
    int m_knotCount;
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_slope; // also the linear coefficient of interval i
    std::vector<double> m_c2;
    std::vector<double> m_c3;
};

} // namespace camera_image_core
