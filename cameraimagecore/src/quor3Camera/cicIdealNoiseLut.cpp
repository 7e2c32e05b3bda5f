/*
 * Reshapes a full 16-bit noise LUT toward target values given at chosen code positions. makeKnots
 * turns the parameter sets into knots, adding end knots at codes 0 and 65535 when the sets do not
 * reach them, and blends each knot's measured LUT value with its target by its weight.
 * roundedTarget draws a straight-line curve through those blended values and rounds each interior
 * corner with a cubic. weightCurve spreads the knot weights over all codes, and
 * computeIdealNoiseLut mixes the original LUT with that curve code by code. With no sets, the LUT
 * is returned unchanged.
 */
#include "quor3Camera/cicIdealNoiseLut.h"

#include "cicVectorUtils.h"
#include "error/cicExceptions.h"
#include "math/cicCubicSpline.h"
#include "math/cicResampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace camera_image_core {

namespace {

constexpr int64_t kLutSize = 65536;
constexpr double kLastCode = 65535.0;
// Share of the gap to the neighbouring knot over which a corner is rounded.
constexpr double kCornerShare = 0.375;

// The knots of the curve: weight a, position x and target b, plus the blended value d at x.
struct Knots {
    std::vector<double> a;
    std::vector<double> x;
    std::vector<double> b;
    std::vector<double> d;

    void add(double weight, double position, double target)
    {
        a.push_back(weight);
        x.push_back(position);
        b.push_back(target);
    }
    int count() const { return static_cast<int>(x.size()); }
};

// Truncates toward zero; positions are non-negative, so this is the floor and the LUT index of a
// knot.
int64_t truncated(double position)
{
    return static_cast<int64_t>(position);
}

void checkInput(const std::vector<double>& lut, const IdealNoiseLutParams* sets, unsigned count)
{
    if (static_cast<int64_t>(lut.size()) != kLutSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Currently only full 16 Bit noise luts are supported by the ideal noise lut!");
    }
    if (sets == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No parameter sets given for the ideal noise lut!");
    }
    // The comparisons are written so that NaN fails them.
    double previous = -1.0;
    for (unsigned i = 0; i < count; ++i) {
        const double position = sets[i].position;
        if (!(position >= 0.0 && position <= kLastCode && position > previous)) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                            "Ideal noise lut positions must increase within 0 to 65535!");
        }
        previous = position;
    }
}

Knots makeKnots(const std::vector<double>& lut, const IdealNoiseLutParams* sets, unsigned count)
{
    Knots knots;
    // A first set away from code 0 gets a leading knot at 0 with weight 0 and target 0. A last set
    // short of 65535 gets a closing knot with half the last weight and target 0. Sets at 1000
    // (weight 0.8) and 40000 (weight 0.4) give knots 0, 1000, 40000 and 65535 with weights 0, 0.8,
    // 0.4 and 0.2.
    if (truncated(sets[0].position) != 0) {
        knots.add(0.0, 0.0, 0.0);
    }
    for (unsigned i = 0; i < count; ++i) {
        knots.add(sets[i].weight, sets[i].position, sets[i].target);
    }
    if (truncated(knots.x.back()) != truncated(kLastCode)) {
        knots.add(knots.a.back() * 0.5, kLastCode, 0.0);
    }
    for (int k = 0; k < knots.count(); ++k) {
        const double measured = lut[truncated(knots.x[k])];
        // For example, a measured value of 100 with weight 0.8 and target 50 gives 0.2 × 100 + 0.8
        // × 50 = 60.
        knots.d.push_back((1.0 - knots.a[k]) * measured + knots.a[k] * knots.b[k]);
    }
    return knots;
}

// The piecewise-linear curve through the blended knot values, with every interior corner replaced
// by a cubic over three eighths of the smaller neighbouring gap on either side.
std::vector<double> roundedTarget(const Knots& knots)
{
    std::vector<double> codes(kLutSize);
    for (int64_t i = 0; i < kLutSize; ++i) {
        codes[i] = static_cast<double>(i);
    }
    std::vector<double> base(kLutSize);
    interpolateLinear(knots.count(), knots.x.data(), knots.d.data(), static_cast<int>(kLutSize), codes.data(),
                      base.data());

    const int n = knots.count();
    std::vector<double> reach(n - 1);
    for (int k = 0; k + 1 < n; ++k) {
        // Each gap's reach is 3/8 of its width, rounded, and a corner uses the smaller reach of
        // its two gaps. Knot 1000 between 0 and 40000 gets min(375, 14625) = 375, so its cubic
        // covers 625 to 1375. A gap of 1 rounds to 0 and leaves that corner sharp.
        reach[k] = std::round(kCornerShare * (knots.x[k + 1] - knots.x[k]));
    }

    std::vector<double> target = base;
    for (int k = 1; k + 1 < n; ++k) {
        const double half = std::min(reach[k - 1], reach[k]);
        if (half == 0.0) {
            continue;
        }
        const double x = knots.x[k];
        const double lo = x - half;
        const double hi = x + half;
        const double yl = base[truncated(lo)];
        const double yh = base[truncated(hi)];
        CubicSpline corner(2);
        corner.setX(0, false, lo);
        corner.setY(0, false, yl);
        // The end slopes are those of the straight segments into and out of the knot, so the cubic
        // meets the line at both ends.
        corner.setSlope(0, false, (knots.d[k] - yl) / (x - lo));
        corner.setX(1, false, hi);
        corner.setY(1, false, yh);
        corner.setSlope(1, false, (yh - knots.d[k]) / (hi - x));
        corner.updateCoefficients();
        std::vector<double> values;
        // One value is produced per step of 1 from lo to hi and written over that stretch of the
        // straight-line curve.
        for (double step = 0.0; lo + step <= hi; step += 1.0) {
            values.push_back(corner.evaluate(lo + step));
        }
        replaceElements(target, truncated(lo), truncated(hi), values);
    }
    return target;
}

// The weight along the code range: a spline through the knot weights, flat at every knot.
CubicSpline weightCurve(const Knots& knots)
{
    CubicSpline alpha(knots.count());
    for (int k = 0; k < knots.count(); ++k) {
        alpha.setX(k, false, knots.x[k]);
        alpha.setY(k, false, knots.a[k]);
        // With zero slope at every knot, the weight curve takes each knot's weight exactly at that
        // knot.
        alpha.setSlope(k, false, 0.0);
    }
    alpha.updateCoefficients();
    return alpha;
}

} // namespace

std::vector<double> computeIdealNoiseLut(const std::vector<double>& lut, const IdealNoiseLutParams* sets,
                                         unsigned count)
{
    if (count == 0) {
        return lut;
    }
    checkInput(lut, sets, count);

    const Knots knots = makeKnots(lut, sets, count);
    const std::vector<double> target = roundedTarget(knots);
    const CubicSpline alpha = weightCurve(knots);

    const double firstPosition = sets[0].position;
    std::vector<double> result(kLutSize);
    for (int64_t i = 0; i < kLutSize; ++i) {
        const double code = static_cast<double>(i);
        // Codes before the first set whose LUT entry is 0 stay 0, so unused low codes are not
        // lifted by the blend.
        if (code < firstPosition && lut[i] == 0.0) {
            result[i] = 0.0;
            continue;
        }
        const double weight = alpha.evaluate(code);
        result[i] = (1.0 - weight) * lut[i] + weight * target[i];
    }
    return result;
}

} // namespace camera_image_core
