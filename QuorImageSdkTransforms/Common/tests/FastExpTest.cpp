/*
 * Checks computeExpf and softwareFmaf by comparing raw bit patterns. computeExpf is checked
 * against fixed results (saturation, underflow, signed zero), NaN passthrough, tiny arguments and
 * a sweep over its finite range against std::exp. softwareFmaf is checked against std::fmaf on
 * rows built to expose double rounding, on random operands, and on infinity and NaN inputs. The
 * tests share nothing except the bitsOf and kInf helpers.
 */
#include "QuorImageSdkTransforms/Common/FastExp.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace QuorImageSdkTransforms::Common {
namespace {

// Used both as an expected result and as the direction argument of std::nextafter.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Comparing bit patterns makes EXPECT_EQ tell +0 from -0 and lets NaN results be compared, since a
// NaN never compares equal as a float.
uint32_t bitsOf(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// One fixed-result row; behaviour is printed only when the row fails.
struct ExpCase {
    const char* behaviour;
    float x;
    float expected;
};

TEST(ComputeExpf, FixedResults)
{
    // Finite inputs whose exponential exceeds the float range (89, 100, FLT_MAX) must give
    // FLT_MAX, and only +infinity itself gives infinity.
    const ExpCase cases[] = {
        {"special input gives its fixed result", -45.685104f, std::bit_cast<float>(0x1e88452du)},
        {"zero gives one", 0.0f, 1.0f},
        {"negative zero gives one", -0.0f, 1.0f},
        {"one", 1.0f, 2.7182817f},
        {"finite overflow saturates at the largest float", 100.0f, FLT_MAX},
        {"89 saturates at the largest float", 89.0f, FLT_MAX},
        {"largest float saturates", FLT_MAX, FLT_MAX},
        {"+infinity stays infinite", kInf, kInf},
        {"below the underflow limit gives zero", -110.0f, 0.0f},
        {"-infinity gives zero", -kInf, 0.0f},
        {"near the underflow limit uses the smallest table entry", -103.5f, std::numeric_limits<float>::denorm_min()},
    };
    // By bit pattern, so an underflow that returned -0 instead of +0 would fail.
    for (const ExpCase& c : cases)
        EXPECT_EQ(bitsOf(computeExpf(c.x)), bitsOf(c.expected)) << c.behaviour << " (x = " << c.x << ")";
}

TEST(ComputeExpf, NaNIsReturnedUnchanged)
{
    // Quiet NaNs of both signs, with and without payload bits; each must come back bit for bit.
    for (const uint32_t nanBits : {0x7fc00000u, 0x7fc12345u, 0xffc00000u, 0xffc54321u})
        EXPECT_EQ(bitsOf(computeExpf(std::bit_cast<float>(nanBits))), nanBits) << std::hex << nanBits;
}

// Tiny arguments give 1 + x (below 2^-25) or go through the tables (just above 2^-26); both are 1.
TEST(ComputeExpf, TinyArgumentsGiveOne)
{
    // Covers both paths named above, for both signs of the tiny argument.
    for (const float x : {std::ldexp(1.0f, -30), std::ldexp(1.0f, -26), std::ldexp(1.5f, -26), std::ldexp(-1.5f, -26),
                          std::ldexp(1.0f, -25), -std::ldexp(1.0f, -25)})
        EXPECT_EQ(computeExpf(x), 1.0f) << x;
}

// Over the whole finite range the result is within one float unit of the correctly rounded value.
TEST(ComputeExpf, TracksTheExactExponential)
{
    // Steps of 0.0137 from -103.9 to 88.7 give about 14,000 samples. The input is first rounded to
    // float so that both sides see the same argument.
    for (double x = -103.9; x < 88.7; x += 0.0137) {
        const float input = static_cast<float>(x);
        const float reference = static_cast<float>(std::exp(static_cast<double>(input)));
        const float result = computeExpf(input);
        // The unit is measured upward from the reference, so the bound is the gap to the next
        // larger float.
        const float ulp = std::nextafter(reference, kInf) - reference;
        EXPECT_LE(std::fabs(result - reference), ulp) << "x = " << input;
    }
}

struct FmaCase {
    const char* behaviour;
    float a, b, c;
};

// Cases where rounding a*b+c first to double and then to float rounds twice and gets it wrong.
TEST(SoftwareFmaf, AvoidsDoubleRounding)
{
    // Each row is a double-rounding case for a*b+c.
    const FmaCase cases[] = {
        // a*b = 1 + 2^-11 + 2^-24 is a float tie; a tiny positive c puts the exact result above it.
        {"product on a tie, tiny addend above", 1.0f + 0x1p-12f, 1.0f + 0x1p-12f, 0x1p-70f},
        {"negated product on a tie, tiny addend below", -(1.0f + 0x1p-12f), 1.0f + 0x1p-12f, -0x1p-70f},
        // 2^24 + 3 - 2^-46 rounds in double to the tie 2^24 + 3, which rounds up to even.
        {"sum just below a tie", 1.0f + 0x1p-23f, 1.0f - 0x1p-23f, 16777218.0f},
        {"negated sum just above a tie", -(1.0f + 0x1p-23f), 1.0f - 0x1p-23f, -16777218.0f},
    };
    for (const FmaCase& c : cases) {
        const float expected = std::fmaf(c.a, c.b, c.c);
        // Stops the test if a row is not really a double-rounding case, since such a row would
        // prove nothing.
        ASSERT_NE(expected, static_cast<float>(static_cast<double>(c.a) * c.b + c.c))
            << c.behaviour << ": not a double-rounding case";
        EXPECT_EQ(bitsOf(softwareFmaf(c.a, c.b, c.c)), bitsOf(expected)) << c.behaviour;
    }
}

TEST(SoftwareFmaf, MatchesFmafOnRandomOperands)
{
    // The fixed seed makes all 200,000 operand triples the same on every run.
    std::mt19937 generator(20240611u);
    std::uniform_int_distribution<uint32_t> mantissa(0, (1u << 23) - 1);
    // Normal floats with magnitudes from 2^-20 up to just under 2^21, so products and sums stay
    // far from overflow and underflow.
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::bernoulli_distribution negative(0.5);
    // How many float steps c is moved away from the exact negated product.
    std::uniform_int_distribution<int> nudge(-3, 3);
    const auto randomFloat = [&] {
        const float value = std::ldexp(1.0f + static_cast<float>(mantissa(generator)) * 0x1p-23f, exponent(generator));
        return negative(generator) ? -value : value;
    };
    for (int i = 0; i < 200000; ++i) {
        const float a = randomFloat();
        const float b = randomFloat();
        float c = randomFloat();
        // Every other case cancels the product almost completely, where the error term matters most.
        if (i % 2 == 1) {
            // The product rounded to float is negated, so a*b+c is close to zero and the result is
            // mostly the product's rounding error.
            c = -static_cast<float>(static_cast<double>(a) * b);
            // Moves c one float step at a time toward the sign of steps. For example, steps = -2
            // lowers c by two units.
            for (int steps = nudge(generator); steps != 0; steps += steps > 0 ? -1 : 1)
                c = std::nextafter(c, steps > 0 ? kInf : -kInf);
        }
        ASSERT_EQ(bitsOf(softwareFmaf(a, b, c)), bitsOf(std::fmaf(a, b, c)))
            << "a = " << a << ", b = " << b << ", c = " << c;
    }
}

TEST(SoftwareFmaf, PassesInfinityAndNaNThrough)
{
    // 2 * FLT_MAX overflows to +infinity.
    EXPECT_EQ(softwareFmaf(FLT_MAX, 2.0f, 0.0f), kInf);
    EXPECT_EQ(softwareFmaf(2.0f, 3.0f, -kInf), -kInf);
    // Infinity times zero is invalid and gives NaN.
    EXPECT_TRUE(std::isnan(softwareFmaf(kInf, 0.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(softwareFmaf(1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
