#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerCoreRatio.h"

#include <algorithm>
#include <array>

namespace QuorImageSdkTransforms::Common::AfaScaler {

namespace {

__extension__ typedef unsigned __int128 Wide;

struct Fraction {
    uint64_t p;
    uint64_t q;
};

// The two fractions with denominators at most limit that enclose n/d most closely, for a reduced
// n/d below 1 whose denominator exceeds limit (neighbours in the Farey sequence of that order): the
// last convergent of n/d's continued fraction within the limit and the farthest semiconvergent
// after it. Every convergent's denominator is at most d, so no sum wraps.
std::array<Fraction, 2> enclosingFractions(uint64_t n, uint64_t d, uint64_t limit)
{
    uint64_t p0 = 0;
    uint64_t q0 = 1;
    uint64_t p1 = 1;
    uint64_t q1 = 0;
    while (d != 0) {
        const uint64_t a = n / d;
        const uint64_t q2 = q0 + a * q1;
        if (q2 > limit) {
            break;
        }
        const uint64_t p2 = p0 + a * p1;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        const uint64_t rest = n - a * d;
        n = d;
        d = rest;
    }
    const uint64_t k = (limit - q0) / q1;
    return {Fraction{p0 + k * p1, q0 + k * q1}, Fraction{p1, q1}};
}

// |n/d - f| times d times f.q: the distances of two fractions f and g compare as these values
// times g.q and f.q.
Wide scaledDistance(uint64_t n, uint64_t d, const Fraction& f)
{
    const Wide a = Wide{n} * f.q;
    const Wide b = Wide{f.p} * d;
    return a > b ? a - b : b - a;
}

} // namespace

ScalerTerms fitScalerTerms(const QuorImageSdk::Types::Rational& ratio, int32_t largest)
{
    const int64_t limit = std::max<int64_t>(largest, 2);
    const int64_t in = ratio.numerator();
    const int64_t out = ratio.denominator();
    if (in < 1 || (in <= limit && out <= limit)) {
        return {ratio.numeratorAsInt(), ratio.denominatorAsInt()};
    }
    // The smaller term over the larger is below 1 (the ratio is reduced and a term exceeds 2).
    const auto small = static_cast<uint64_t>(std::min(in, out));
    const auto large = static_cast<uint64_t>(std::max(in, out));
    const std::array<Fraction, 2> candidates = enclosingFractions(small, large, static_cast<uint64_t>(limit));
    // One of the two may be 0/1 or 1/1, off the ratio's side of 1; the other then lies on it.
    const auto within = [](const Fraction& f) { return f.p >= 1 && f.p < f.q; };
    // f nearer than g, or as near with smaller terms.
    const auto better = [&](const Fraction& f, const Fraction& g) {
        const Wide byF = scaledDistance(small, large, f) * g.q;
        const Wide byG = scaledDistance(small, large, g) * f.q;
        return byF < byG || (byF == byG && f.q < g.q);
    };
    const Fraction& a = candidates[0];
    const Fraction& b = candidates[1];
    const Fraction& chosen = !within(b) || (within(a) && better(a, b)) ? a : b;
    const auto p = static_cast<int32_t>(chosen.p);
    const auto q = static_cast<int32_t>(chosen.q);
    return in < out ? ScalerTerms{p, q} : ScalerTerms{q, p};
}

} // namespace QuorImageSdkTransforms::Common::AfaScaler
