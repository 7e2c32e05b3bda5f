/*
 * Implements Rational with every intermediate held in a 128-bit Wide; only the stored numerator
 * and denominator are narrowed back to 64 bits, which throws when they do not fit. Values are kept
 * reduced with a positive denominator, except n/0. Addition, multiplication and division cancel
 * common factors first, so reduced inputs give reduced results.
 */
#include "QuorImageSdk/Types/Rational.h"

#include "QuorImageSdk/Types/NumericCast.h"
#include "QuorImageSdk/Types/Result.h"

#include <limits>

namespace QuorImageSdk::Types {

namespace {

// Every intermediate product of two 64-bit values fits, so the arithmetic below is exact; only
// the stored result has to come back into 64 bits.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

[[noreturn]] void throwDivisionByZero()
{
    throw Result(ResultCodeInvalidValue, "Rational operation divides by zero.");
}

[[noreturn]] void throwOverflow()
{
    throw Result(ResultCodeInvalidValue, "Rational operation overflows the 64-bit range.");
}

UWide magnitude(Wide value)
{
    return value < 0 ? UWide(0) - UWide(value) : UWide(value);
}

// Euclid on the magnitudes; gcd(x, 0) = |x|, gcd(0, y) = |y|, gcd(0, 0) = 0.
Wide gcd(Wide a, Wide b)
{
    UWide x = magnitude(a);
    UWide y = magnitude(b);
    while (y != 0) {
        const UWide rest = x % y;
        x = y;
        y = rest;
    }
    return static_cast<Wide>(x);
}

// Divisions by a gcd or denominator that may be zero go through here, so a zero divisor becomes
// the division-by-zero Result.
Wide divide(Wide dividend, Wide divisor)
{
    if (divisor == 0) {
        throwDivisionByZero();
    }
    return dividend / divisor;
}

int64_t narrow(Wide value)
{
    if (value < std::numeric_limits<int64_t>::min() || value > std::numeric_limits<int64_t>::max()) {
        throwOverflow();
    }
    return static_cast<int64_t>(value);
}

// Sign onto the numerator and reduction by the gcd; n/0 stays as it is.
void reduce(Wide& numerator, Wide& denominator)
{
    if (denominator == 0) {
        return;
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Wide g = gcd(numerator, denominator);
    numerator /= g;
    denominator /= g;
}

} // namespace

// Reduction happens in Wide before narrowing: (6, -4) becomes -3/2, while (INT64_MIN, -1) flips to
// 2^63/1, which narrow rejects with the overflow Result.
Rational::Rational(int64_t numerator, int64_t denominator)
{
    Wide n = numerator;
    Wide d = denominator;
    reduce(n, d);
    m_numerator = narrow(n);
    m_denominator = narrow(d);
}

Rational Rational::fromWide(Wide numerator, Wide denominator)
{
    Rational value;
    value.m_numerator = narrow(numerator);
    value.m_denominator = narrow(denominator);
    return value;
}

// Adds r/s over the gcd of the denominators: 1/6 + 1/4 has g = 2, n = 1*2 + 1*3 = 5 and d = 3*4 =
// 12, giving 5/12; 1/6 + 1/3 gives 3/6, which h = 3 reduces to 1/2.
void Rational::add(Wide r, Wide s)
{
    const Wide p = m_numerator;
    const Wide q = m_denominator;
    const Wide g = gcd(q, s);
    const Wide n = p * divide(s, g) + r * divide(q, g);
    const Wide d = divide(q, g) * s;
    // A zero sum is stored as 0/1: 1/2 + -1/2 gives n = 0 and d = 2, and d divided by its own
    // magnitude is 1.
    if (n == 0) {
        *this = fromWide(0, divide(d, static_cast<Wide>(magnitude(d))));
        return;
    }
    const Wide h = gcd(n, d);
    *this = fromWide(n / h, d / h);
}

Rational& Rational::operator+=(const Rational& other)
{
    add(other.m_numerator, other.m_denominator);
    return *this;
}

Rational& Rational::operator-=(const Rational& other)
{
    // The negated operand as the constructor would build it, kept wide so that negating the
    // smallest 64-bit numerator cannot overflow.
    Wide r = -static_cast<Wide>(other.m_numerator);
    Wide s = other.m_denominator;
    reduce(r, s);
    add(r, s);
    return *this;
}

// Cross-cancels before multiplying: 2/3 * 9/4 has g = gcd(2, 4) = 2 and h = gcd(9, 3) = 3, giving
// (1*3)/(1*2) = 3/2.
Rational& Rational::operator*=(const Rational& other)
{
    const Wide p = m_numerator;
    const Wide q = m_denominator;
    const Wide r = other.m_numerator;
    const Wide s = other.m_denominator;
    const Wide g = gcd(p, s);
    const Wide h = gcd(r, q);
    *this = fromWide(divide(p, g) * divide(r, h), divide(q, h) * divide(s, g));
    return *this;
}

Rational& Rational::operator/=(const Rational& other)
{
    const Wide p = m_numerator;
    const Wide q = m_denominator;
    const Wide r = other.m_numerator;
    const Wide s = other.m_denominator;
    if (r == 0) {
        throwDivisionByZero();
    }
    const Wide g = gcd(p, r);
    const Wide h = gcd(q, s);
    Wide n = divide(p, g) * divide(s, h);
    Wide d = divide(r, g) * divide(q, h);
    // A negative divisor leaves the sign on the denominator, so it is moved over: 1/2 / -3/4 gives
    // n = 2 and d = -3, which is stored as -2/3.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    *this = fromWide(n, d);
    return *this;
}

int Rational::compare(const Rational& other) const
{
    const Wide p = m_numerator;
    const Wide q = m_denominator;
    const Wide r = other.m_numerator;
    const Wide s = other.m_denominator;
    if (p == r && q == s) {
        return 0;
    }
    const Wide g = gcd(q, s);
    // Cross-multiplies over the common denominator, and the positive denominators keep the order
    // right: comparing 1/3 with 1/2 gives x = 2 and y = 3, so -1.
    const Wide x = p * divide(s, g);
    const Wide y = r * divide(q, g);
    return x > y ? 1 : (x < y ? -1 : 0);
}

float Rational::toFloat() const noexcept
{
    return static_cast<float>(m_numerator) / static_cast<float>(m_denominator);
}

int64_t Rational::trunc() const
{
    return narrow(divide(m_numerator, m_denominator));
}

int64_t Rational::floor() const
{
    const int64_t t = trunc();
    // Because values are reduced, a denominator other than 1 means a fraction, which trunc cut
    // toward zero: -7/2 truncates to -3 and floors to -4.
    return m_numerator < 0 && m_denominator != 1 ? t - 1 : t;
}

int64_t Rational::ceil() const
{
    const int64_t t = trunc();
    return m_numerator > 0 && m_denominator != 1 ? t + 1 : t;
}

int64_t Rational::round() const
{
    const Wide n = m_numerator;
    const Wide half = m_denominator / 2;
    // Moves half the denominator away from zero before truncating: 5/2 gives (5+1)/2 = 3, -5/2
    // gives (-5-1)/2 = -3, and 7/3 gives 8/3, which truncates to 2.
    return narrow(divide(n > 0 ? n + half : n - half, m_denominator));
}

int32_t Rational::numeratorAsInt() const
{
    return checkedCastToInt(m_numerator);
}

int32_t Rational::denominatorAsInt() const
{
    return checkedCastToInt(m_denominator);
}

// A value that fits in 64 bits can still throw here when its truncation lies outside int.
int32_t Rational::toInt() const
{
    return checkedCastToInt(trunc());
}

int32_t Rational::roundToInt() const
{
    return checkedCastToInt(round());
}

} // namespace QuorImageSdk::Types
