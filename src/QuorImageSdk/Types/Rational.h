#pragma once

#include <cstdint>

namespace QuorImageSdk::Types {

// An exact fraction of two signed 64-bit integers, reduced with the sign on the numerator.
// A value made with denominator 0 is kept as made (n/0). Operations that would divide by zero
// and results outside the 64-bit range throw ResultCodeInvalidValue.
class Rational {
public:
    Rational(int64_t numerator, int64_t denominator);

    int64_t numerator() const noexcept { return m_numerator; }
    int64_t denominator() const noexcept { return m_denominator; }

    Rational& operator+=(const Rational& other);
    Rational& operator-=(const Rational& other);
    Rational& operator*=(const Rational& other);
    Rational& operator/=(const Rational& other);

    // -1, 0 or 1. Values compare exactly, without 64-bit overflow.
    int compare(const Rational& other) const;

    float toFloat() const noexcept;
    int64_t trunc() const;
    int64_t floor() const;
    int64_t ceil() const;
    // Nearest integer, halves away from zero.
    int64_t round() const;

    int32_t numeratorAsInt() const;
    int32_t denominatorAsInt() const;
    int32_t toInt() const;
    int32_t roundToInt() const;

private:
    __extension__ typedef __int128 Wide;

    Rational() = default;
    static Rational fromWide(Wide numerator, Wide denominator);
    void add(Wide numerator, Wide denominator);

    int64_t m_numerator = 0;
    int64_t m_denominator = 1;
};

inline Rational operator+(Rational a, const Rational& b)
{
    return a += b;
}
inline Rational operator-(Rational a, const Rational& b)
{
    return a -= b;
}
inline Rational operator*(Rational a, const Rational& b)
{
    return a *= b;
}
inline Rational operator/(Rational a, const Rational& b)
{
    return a /= b;
}

inline bool operator==(const Rational& a, const Rational& b)
{
    return a.compare(b) == 0;
}
inline bool operator!=(const Rational& a, const Rational& b)
{
    return a.compare(b) != 0;
}
inline bool operator<(const Rational& a, const Rational& b)
{
    return a.compare(b) < 0;
}
inline bool operator<=(const Rational& a, const Rational& b)
{
    return a.compare(b) <= 0;
}
inline bool operator>(const Rational& a, const Rational& b)
{
    return a.compare(b) > 0;
}
inline bool operator>=(const Rational& a, const Rational& b)
{
    return a.compare(b) >= 0;
}

} // namespace QuorImageSdk::Types
