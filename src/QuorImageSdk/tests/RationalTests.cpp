/*
 * Tests Rational's exact 64-bit fraction arithmetic. Construction must reduce the fraction and put
 * the sign on the numerator. The four operators and their compound forms must give reduced results
 * even where intermediate products exceed 64 bits, and comparison, rounding and the int and float
 * conversions are checked too. Failures are expected as thrown Results, matched through
 * expectFailure against kOverflows or kDividesByZero. A zero denominator is kept as made and fails
 * only in operations that need its value.
 */
#include "ThrownResult.h"

#include "QuorImageSdk/Types/Rational.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace QuorImageSdk::Types {
namespace {

using TestSupport::thrownResult;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// Both failures carry code 7 and differ only in text, so each expectFailure checks the exact
// message as well as the code.
const Result kDividesByZero(7, "Rational operation divides by zero.");
const Result kOverflows(7, "Rational operation overflows the 64-bit range.");

// A raw numerator and denominator pair, so inputs and expected stored forms are stated without
// going through Rational's own reduction.
struct Fraction {
    int64_t numerator;
    int64_t denominator;
};

// Compares the two stored parts one by one rather than with ==. A result equal in value but
// unreduced, or with its sign on the denominator, still fails.
void expectStored(const Rational& value, Fraction expected, const char* behaviour)
{
    EXPECT_EQ(value.numerator(), expected.numerator) << behaviour;
    EXPECT_EQ(value.denominator(), expected.denominator) << behaviour;
}

// Runs the operation through thrownResult and requires the Result it reports to equal expected, in
// code and message alike.
void expectFailure(const std::function<void()>& operation, const Result& expected, const char* behaviour)
{
    EXPECT_EQ(thrownResult(operation), expected) << behaviour;
}

TEST(Rational, ConstructionReducesWithSignOnNumerator)
{
    // Reduction divides both parts by their common divisor, then negates both if the denominator
    // is negative: {2, kMin} reduces by 2 to 1 over kMin/2, then becomes -1 over -(kMin/2). A zero
    // denominator skips both steps, so {-6, 0} stays as made.
    const struct {
        const char* behaviour;
        Fraction input;
        Fraction stored;
    } cases[] = {
        {"sign moves to numerator", {4, -6}, {-2, 3}},
        {"zero is 0/1", {0, -5}, {0, 1}},
        {"zero denominator kept as made", {3, 0}, {3, 0}},
        {"zero over zero kept as made", {0, 0}, {0, 0}},
        {"negative over zero kept as made", {-6, 0}, {-6, 0}},
        {"smallest numerator reduced", {kMin, 2}, {kMin / 2, 1}},
        {"smallest numerator over negative even", {kMin, -2}, {-(kMin / 2), 1}},
        {"smallest denominator reduced", {2, kMin}, {-1, -(kMin / 2)}},
    };
    for (const auto& c : cases) {
        expectStored(Rational(c.input.numerator, c.input.denominator), c.stored, c.behaviour);
    }
    // Here the sign would move to the numerator, but -kMin is 2^63, one above kMax; likewise
    // 1/kMin would have to negate its denominator.
    expectFailure([] { Rational(kMin, -1); }, kOverflows, "negating the smallest numerator");
    expectFailure([] { Rational(1, kMin); }, kOverflows, "negating the smallest denominator");
}

TEST(Rational, ArithmeticIsExact)
{
    using Operation = Rational (*)(Rational, const Rational&);
    // Captureless lambdas convert to this plain function pointer, so one table can hold all four
    // operators.
    const Operation add = [](Rational a, const Rational& b) { return a + b; };
    const Operation subtract = [](Rational a, const Rational& b) { return a - b; };
    const Operation multiply = [](Rational a, const Rational& b) { return a * b; };
    const Operation divide = [](Rational a, const Rational& b) { return a / b; };
    // The large cases need intermediates wider than 64 bits or cancelling before multiplying.
    // kMax/2 + 1/2 passes through (kMax+1)/2 before reducing to 2^62. -1 - kMin is kMax, though
    // -kMin alone overflows. kMax/3 times 3/kMax would need kMax*3 unless factors cancel crosswise
    // first.
    const struct {
        const char* behaviour;
        Operation operation;
        Fraction a;
        Fraction b;
        Fraction result;
    } cases[] = {
        {"1/6 + 1/3", add, {1, 6}, {1, 3}, {1, 2}},
        {"1/2 - 1/2", subtract, {1, 2}, {1, 2}, {0, 1}},
        {"-2/3 x 3/4", multiply, {-2, 3}, {3, 4}, {-1, 2}},
        {"1/2 / -3/4", divide, {1, 2}, {-3, 4}, {-2, 3}},
        {"-1/4 + -1/4", add, {-1, 4}, {-1, 4}, {-1, 2}},
        {"sum beyond 64 bits that reduces back", add, {kMax, 2}, {1, 2}, {kMax / 2 + 1, 1}},
        {"subtracting the smallest value", subtract, {-1, 1}, {kMin, 1}, {kMax, 1}},
        {"cross-reduced product of large values", multiply, {kMax, 3}, {3, kMax}, {1, 1}},
        {"quotient of large values", divide, {kMax - 1, kMax}, {kMax - 1, 1}, {1, kMax}},
    };
    for (const auto& c : cases) {
        const Rational result =
            c.operation(Rational(c.a.numerator, c.a.denominator), Rational(c.b.numerator, c.b.denominator));
        expectStored(result, c.result, c.behaviour);
    }

    // Traced: 1/2 + 1/3 = 5/6, minus 1/6 gives 2/3, times 3/2 gives 1, and divided by 1/4 gives 4.
    Rational compound(1, 2);
    compound += Rational(1, 3);
    compound -= Rational(1, 6);
    compound *= Rational(3, 2);
    compound /= Rational(1, 4);
    expectStored(compound, {4, 1}, "compound operators update the left operand");
}

TEST(Rational, ResultsOutsideTheRangeFail)
{
    // Only a final reduced value outside int64 overflows: 2^40 * 2^40 is 2^80, 1/kMax * 1/2 needs
    // denominator 2*kMax, and kMax / (1/2) is 2*kMax.
    expectFailure([] { Rational(kMax, 1) + Rational(1, 1); }, kOverflows, "sum above the largest value");
    expectFailure([] { Rational(kMin, 1) - Rational(1, 1); }, kOverflows, "difference below the smallest value");
    expectFailure([] { Rational(0, 1) - Rational(kMin, 1); }, kOverflows, "negating the smallest value");
    expectFailure([] { Rational(int64_t{1} << 40, 1) * Rational(int64_t{1} << 40, 1); }, kOverflows,
                  "product above the largest value");
    expectFailure([] { Rational(1, kMax) * Rational(1, 2); }, kOverflows, "denominator above the largest value");
    expectFailure([] { Rational(kMax, 1) / Rational(1, 2); }, kOverflows, "quotient above the largest value");
}

TEST(Rational, ComparisonIsExact)
{
    // The large case compares kMax*(kMax-2) = kMax^2 - 2*kMax with (kMax-1)^2 = kMax^2 - 2*kMax +
    // 1. These differ by one, so the cross products must be exact beyond 64 bits. An n/0 compares
    // by the sign of n against a proper value and equals an identical n/0.
    const struct {
        const char* behaviour;
        Fraction a;
        Fraction b;
        int order;
    } cases[] = {
        {"equal values of different forms", {1, 3}, {2, 6}, 0},
        {"negative below positive", {-1, 2}, {1, 3}, -1},
        {"greater", {2, 3}, {1, 2}, 1},
        {"products beyond 64 bits", {kMax, kMax - 1}, {kMax - 1, kMax - 2}, -1},
        {"products beyond 64 bits reversed", {kMax - 1, kMax - 2}, {kMax, kMax - 1}, 1},
        {"extremes", {kMin, 1}, {kMax, 1}, -1},
        {"n/0 against a proper value takes the sign of n", {3, 0}, {1, 2}, 1},
        {"negative n/0 against a proper value", {-3, 0}, {1, 2}, -1},
        {"identical n/0 values", {3, 0}, {3, 0}, 0},
    };
    for (const auto& c : cases) {
        const Rational a(c.a.numerator, c.a.denominator);
        const Rational b(c.b.numerator, c.b.denominator);
        // compare returns -1, 0 or 1, and each of the six operators must agree with it.
        EXPECT_EQ(a.compare(b), c.order) << c.behaviour;
        EXPECT_EQ(a == b, c.order == 0) << c.behaviour;
        EXPECT_EQ(a != b, c.order != 0) << c.behaviour;
        EXPECT_EQ(a < b, c.order < 0) << c.behaviour;
        EXPECT_EQ(a <= b, c.order <= 0) << c.behaviour;
        EXPECT_EQ(a > b, c.order > 0) << c.behaviour;
        EXPECT_EQ(a >= b, c.order >= 0) << c.behaviour;
    }
}

TEST(Rational, Rounding)
{
    // Round takes halves away from zero: 7/2 gives 4, -7/2 gives -4 and 4/3 gives 1. (kMin+1)/2 is
    // -2^62 + 1/2, so trunc and ceil give kMin/2 + 1, while floor and round give kMin/2.
    const struct {
        Fraction value;
        int64_t trunc, floor, ceil, round;
    } cases[] = {
        {{7, 2}, 3, 3, 4, 4},
        {{-7, 2}, -3, -4, -3, -4},
        {{5, 1}, 5, 5, 5, 5},
        {{-5, 3}, -1, -2, -1, -2},
        {{4, 3}, 1, 1, 2, 1},
        {{0, 7}, 0, 0, 0, 0},
        {{kMax, 2}, kMax / 2, kMax / 2, kMax / 2 + 1, kMax / 2 + 1},
        {{kMin + 1, 2}, kMin / 2 + 1, kMin / 2, kMin / 2 + 1, kMin / 2},
    };
    for (const auto& c : cases) {
        const Rational value(c.value.numerator, c.value.denominator);
        SCOPED_TRACE(std::to_string(c.value.numerator) + "/" + std::to_string(c.value.denominator));
        EXPECT_EQ(value.trunc(), c.trunc);
        EXPECT_EQ(value.floor(), c.floor);
        EXPECT_EQ(value.ceil(), c.ceil);
        EXPECT_EQ(value.round(), c.round);
    }
}

TEST(Rational, IntegerConversionsAreChecked)
{
    // -2147483648 is the smallest int and converts. Each failure names the out-of-range value in
    // its text, and 5999999999/2 rounds away from zero to 3000000000 before the range check.
    EXPECT_EQ(Rational(-2147483648LL, 1).toInt(), -2147483648);
    EXPECT_EQ(Rational(7, 2).roundToInt(), 4);
    EXPECT_EQ(Rational(-6, 4).numeratorAsInt(), -3);
    EXPECT_EQ(Rational(-6, 4).denominatorAsInt(), 2);
    const Result castFailure(1, "Failed to cast value '3000000000' to i.");
    expectFailure([] { Rational(3000000000LL, 1).numeratorAsInt(); }, castFailure, "numerator above int");
    expectFailure([] { Rational(1, 3000000000LL).denominatorAsInt(); }, castFailure, "denominator above int");
    expectFailure([] { Rational(5999999999LL, 2).roundToInt(); }, castFailure, "rounded value above int");
    expectFailure([] { Rational(-4294967296LL, 1).toInt(); }, Result(1, "Failed to cast value '-4294967296' to i."),
                  "value below int");
}

TEST(Rational, ToFloatIsTheSinglePrecisionQuotient)
{
    // toFloat gives the single-precision quotient, so 1/3 is the nearest float, 3/0 is positive
    // infinity, and 0/0 is NaN rather than a failure.
    EXPECT_EQ(Rational(1, 3).toFloat(), 0.33333334f);
    EXPECT_EQ(Rational(-6, 4).toFloat(), -1.5f);
    EXPECT_EQ(Rational(3, 0).toFloat(), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Rational(0, 0).toFloat()));
}

TEST(Rational, OperationsThatWouldDivideByZeroFail)
{
    // Every operation that needs the value of an n/0, or would divide by zero, throws
    // kDividesByZero. Two different n/0 values cannot be ordered, though identical ones compare
    // equal, and zero times n/0 fails rather than giving zero.
    const Rational threeOverZero(3, 0);
    const struct {
        const char* behaviour;
        std::function<void()> operation;
    } cases[] = {
        {"trunc of n/0", [&] { threeOverZero.trunc(); }},
        {"floor of n/0", [&] { threeOverZero.floor(); }},
        {"ceil of n/0", [&] { threeOverZero.ceil(); }},
        {"round of n/0", [&] { threeOverZero.round(); }},
        {"toInt of n/0", [&] { threeOverZero.toInt(); }},
        {"roundToInt of n/0", [&] { threeOverZero.roundToInt(); }},
        {"comparing two different n/0", [&] { threeOverZero.compare(Rational(5, 0)); }},
        {"ordering two different n/0", [&] { (void)(threeOverZero < Rational(-1, 0)); }},
        {"adding two n/0", [&] { threeOverZero + Rational(5, 0); }},
        {"subtracting two n/0", [&] { threeOverZero - Rational(3, 0); }},
        {"dividing by zero", [] { Rational(1, 2) / Rational(0, 1); }},
        {"dividing by 0/0", [] { Rational(1, 2) / Rational(0, 0); }},
        {"dividing two n/0", [&] { threeOverZero / Rational(5, 0); }},
        {"multiplying zero by n/0", [] { Rational(0, 1) * Rational(5, 0); }},
        {"adding 0/0 to a value", [] { Rational(0, 0) + Rational(0, 1); }},
    };
    for (const auto& c : cases) {
        expectFailure(c.operation, kDividesByZero, c.behaviour);
    }
}

} // namespace
} // namespace QuorImageSdk::Types
