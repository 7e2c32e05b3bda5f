/*
 * Keeps five parallel columns of knotCount entries (x, y, slope, c2, c3) and evaluates the Hermite
 * cubic of the interval that holds the query, using Horner's rule. Setters change one knot and,
 * when asked, recompute the two intervals that touch it. updateInterval derives c2 and c3 from
 * both end values and slopes, so x, y and slope of both knots must be written before it runs.
 */
#include "math/cicCubicSpline.h"

#include "error/cicExceptions.h"

#include <new>

namespace camera_image_core {

namespace {

// A negative count throws before any vector is built; a non-negative int converts to size_type
// exactly.
std::vector<double>::size_type knotStorage(int knotCount)
{
    if (knotCount < 0) {
        throw std::bad_array_new_length();
    }
    return static_cast<std::vector<double>::size_type>(knotCount);
}

} // namespace

CubicSpline::CubicSpline(int knotCount)
    : m_knotCount(knotCount)
    , m_x(knotStorage(knotCount))
    , m_y(m_x.size())
    , m_slope(m_x.size())
    , m_c2(m_x.size())
    , m_c3(m_x.size())
{
}

double CubicSpline::evaluate(double v) const
{
    const int n = m_knotCount;
    if (n == 0) {
        return 0.0;
    }
    // A query below the first knot holds y[0]; with a single knot the next check also returns
    // y[0].
    if (v < m_x[0]) {
        return m_y[0];
    }
    if (n < 2) {
        return m_y[n - 1];
    }
    int i = 0;
    // Scans forward from interval 0 and stops at the first i with v < x[i+1]; reaching the last
    // knot returns y[n-1]. Example: x = {0, 1, 2} and v = 1.5 give i = 1 and t = 0.5.
    while (v >= m_x[i + 1]) {
        ++i;
        if (i + 1 == n) {
            return m_y[n - 1];
        }
    }
    const double t = v - m_x[i];
    // This is y[i] + slope[i] t + c2 t^2 + c3 t^3, with t measured from the left knot of the
    // interval.
    return m_y[i] + t * (m_slope[i] + t * (m_c2[i] + t * m_c3[i]));
}

void CubicSpline::updateCoefficients()
{
    for (int i = 0; i + 1 < m_knotCount; ++i) {
        updateInterval(i);
    }
}

void CubicSpline::setX(int k, bool update, double value)
{
    checkKnotIndex(k);
    m_x[k] = value;
    if (update) {
        updateAround(k);
    }
}

void CubicSpline::setY(int k, bool update, double value)
{
    checkKnotIndex(k);
    m_y[k] = value;
    if (update) {
        updateAround(k);
    }
}

void CubicSpline::setSlope(int k, bool update, double value)
{
    checkKnotIndex(k);
    m_slope[k] = value;
    if (update) {
        updateAround(k);
    }
}

void CubicSpline::blendY(int k, bool update, double value, double weight)
{
    checkKnotIndex(k);
    // A weight of 1 keeps the old value and 0 takes the new one.
    m_y[k] = value * (1.0 - weight) + weight * m_y[k];
    if (update) {
        updateAround(k);
    }
}

void CubicSpline::blendSlope(int k, bool update, double value, double weight)
{
    checkKnotIndex(k);
    m_slope[k] = value * (1.0 - weight) + weight * m_slope[k];
    if (update) {
        updateAround(k);
    }
}

void CubicSpline::flattenInterval(int k)
{
    if (k < 0 || k >= m_knotCount) {
        return;
    }
    m_slope[k] = 0.0;
    m_c2[k] = 0.0;
    m_c3[k] = 0.0;
}

void CubicSpline::linearizeInterval(int k)
{
    checkKnotIndex(k);
    m_c2[k] = 0.0;
    m_c3[k] = 0.0;
}

void CubicSpline::update(int k)
{
    checkKnotIndex(k);
    updateAround(k);
}

void CubicSpline::updateAround(int k)
{
    // Interval k - 1 ends at knot k and interval k starts there, so the last knot has only the
    // first and knot 0 only the second.
    if (k >= 1 && k < m_knotCount) {
        updateInterval(k - 1);
    }
    if (k >= 0 && k < m_knotCount - 1) {
        updateInterval(k);
    }
}

void CubicSpline::updateInterval(int i)
{
    if (i < 0 || i + 1 >= m_knotCount) {
        return;
    }
    // h is the reciprocal width and s the secant slope. Example: y from 0 to 1 over [0, 1] with
    // both slopes 1 gives s = 1 and c3 = c2 = 0, a straight line.
    const double h = 1.0 / (m_x[i + 1] - m_x[i]);
    const double s = (m_y[i + 1] - m_y[i]) * h;
    m_c3[i] = (m_slope[i] + m_slope[i + 1] - 2.0 * s) * (h * h);
    m_c2[i] = (3.0 * s - 2.0 * m_slope[i] - m_slope[i + 1]) * h;
}

void CubicSpline::checkKnotIndex(int k) const
{
    if (k < 0 || k >= m_knotCount) {
        throw CicSignal(ErrorCodeTableOverflow, CIC_LOCATION, "illegal knot index");
    }
}

} // namespace camera_image_core
