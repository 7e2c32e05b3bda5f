// Rounding to the nearest integer, ties to even, as a GPU's round-to-nearest intrinsics do whatever
// rounding mode the calling thread has: every step below is exact, so none reads the mode.
#pragma once

#include <bit>
#include <cmath>

namespace cudacpu::detail {

// x rounded to the nearest integral float, halfway cases to the even one; the sign of zero kept.
// Floats of magnitude 2^23 and beyond are integral already; infinities and NaN come back as they are.
inline float roundHalfToEven(float x)
{
    if (!(std::fabs(x) < 0x1p23f))
        return x;
    const int whole = static_cast<int>(x); // truncation toward zero
    const float t = static_cast<float>(whole);
    const float rest = std::fabs(x - t); // the fraction's magnitude, exactly
    const bool up = rest > 0.5f || (rest == 0.5f && (whole & 1) != 0);
    return std::copysign(up ? t + std::copysign(1.0f, x) : t, x);
}

// x as the nearest float, ties to even.
inline float uintToFloatHalfToEven(unsigned int x)
{
    constexpr int kSignificandBits = 24;
    const int dropped = 32 - std::countl_zero(x) - kSignificandBits;
    if (dropped <= 0)
        return static_cast<float>(x); // exact
    const unsigned int half = 1u << (dropped - 1);
    unsigned int kept = x >> dropped;
    const unsigned int rest = x & ((half << 1) - 1);
    if (rest > half || (rest == half && (kept & 1u) != 0))
        ++kept; // at most 2^24, still exact
    return std::ldexp(static_cast<float>(kept), dropped);
}

} // namespace cudacpu::detail
