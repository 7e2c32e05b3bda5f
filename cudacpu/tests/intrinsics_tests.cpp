// Integer and float intrinsics of the device language, with the hardware's rounding, saturation
// and NaN rules.
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include <cuda_runtime.h>

#include "host_rounding_mode.h"

namespace {

TEST(IntrinsicsTest, FloatToIntegerConversionsRoundSaturateAndZeroNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float in;
        int rn, rz, rd, ru;
        unsigned urn, urz;
    };
    const int imax = std::numeric_limits<int>::max(), imin = std::numeric_limits<int>::min();
    const unsigned umax = std::numeric_limits<unsigned>::max();
    for (const Row& r :
         {Row{2.5f, 2, 2, 2, 3, 2u, 2u}, Row{3.5f, 4, 3, 3, 4, 4u, 3u}, Row{-2.5f, -2, -2, -3, -2, 0u, 0u},
          Row{-0.7f, -1, 0, -1, 0, 0u, 0u}, Row{3e9f, imax, imax, imax, imax, 3000000000u, 3000000000u},
          Row{-3e9f, imin, imin, imin, imin, 0u, 0u}, Row{5e9f, imax, imax, imax, imax, umax, umax},
          Row{INFINITY, imax, imax, imax, imax, umax, umax}, Row{nan, 0, 0, 0, 0, 0u, 0u}}) {
        EXPECT_EQ(r.rn, __float2int_rn(r.in)) << r.in;
        EXPECT_EQ(r.rz, __float2int_rz(r.in)) << r.in;
        EXPECT_EQ(r.rd, __float2int_rd(r.in)) << r.in;
        EXPECT_EQ(r.ru, __float2int_ru(r.in)) << r.in;
        EXPECT_EQ(r.urn, __float2uint_rn(r.in)) << r.in;
        EXPECT_EQ(r.urz, __float2uint_rz(r.in)) << r.in;
    }
    EXPECT_EQ(16777216.0f, __int2float_rn(16777217)); // ties to even
}

// The round-to-nearest conversions round halfway cases to even in whatever rounding mode the
// calling thread has, as a GPU's do; what is integral already, out of range or NaN as ever.
TEST(IntrinsicsTest, RoundToNearestConversionsIgnoreTheThreadsRoundingMode)
{
    const int imax = std::numeric_limits<int>::max(), imin = std::numeric_limits<int>::min();
    const unsigned umax = std::numeric_limits<unsigned>::max();
    struct ToInteger {
        float in;
        int rn;
        unsigned urn;
    };
    const ToInteger toInteger[] = {{0.5f, 0, 0u},
                                   {1.5f, 2, 2u},
                                   {2.5f, 2, 2u},
                                   {-0.5f, 0, 0u},
                                   {-2.5f, -2, 0u},
                                   {-3.5f, -4, 0u},
                                   {0.49999997f, 0, 0u},
                                   {-0.7f, -1, 0u},
                                   {1.25f, 1, 1u},
                                   {-1.75f, -2, 0u},
                                   {8388607.5f, 8388608, 8388608u},
                                   {8388609.0f, 8388609, 8388609u},
                                   {2147483520.0f, 2147483520, 2147483520u},
                                   {4294967040.0f, imax, 4294967040u},
                                   {-3e9f, imin, 0u},
                                   {1e30f, imax, umax},
                                   {INFINITY, imax, umax},
                                   {std::numeric_limits<float>::quiet_NaN(), 0, 0u}};
    struct ToFloat {
        long long in; // an int, or an unsigned int when above the int range
        float rn;
    };
    const ToFloat toFloat[] = {{16777217, 16777216.0f},       {16777219, 16777220.0f},       {-16777217, -16777216.0f},
                               {33554434, 33554432.0f},       {33554435, 33554436.0f},       {-33554438, -33554440.0f},
                               {imax, 2147483648.0f},         {imin, -2147483648.0f},        {-7, -7.0f},
                               {4294967167LL, 4294967040.0f}, {4294967168LL, 4294967296.0f}, {umax, 4294967296.0f}};
    for (const cudacpu_tests::RoundingMode& m : cudacpu_tests::kOtherRoundingModes) {
        const cudacpu_tests::ScopedRoundingMode mode(m.mode);
        for (const ToInteger& r : toInteger) {
            volatile float in = r.in; // not folded at compile time
            EXPECT_EQ(r.rn, __float2int_rn(in)) << r.in << " rounding " << m.name;
            EXPECT_EQ(r.urn, __float2uint_rn(in)) << r.in << " rounding " << m.name;
        }
        for (const ToFloat& r : toFloat) {
            volatile long long in = r.in;
            if (r.in >= imin && r.in <= imax) {
                EXPECT_EQ(r.rn, __int2float_rn(static_cast<int>(in))) << r.in << " rounding " << m.name;
            }
            if (r.in >= 0) {
                EXPECT_EQ(r.rn, __uint2float_rn(static_cast<unsigned>(in))) << r.in << " rounding " << m.name;
            }
        }
    }
}

TEST(IntrinsicsTest, FloatHelpers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(0.0f, __saturatef(nan));
    EXPECT_EQ(0.0f, __saturatef(-2.0f));
    EXPECT_EQ(1.0f, __saturatef(7.0f));
    EXPECT_EQ(0.25f, __saturatef(0.25f));
    EXPECT_EQ(3.0f, fminf(nan, 3.0f));
    EXPECT_EQ(3.0f, fmaxf(3.0f, nan));
    EXPECT_TRUE(std::isnan(fminf(nan, nan)));
    EXPECT_EQ(0.0f, __fdividef(1.0f, 0x1.8p126f));
    EXPECT_EQ(0.5f, __fdividef(1.0f, 2.0f));
    EXPECT_EQ(0x3f800000, __float_as_int(1.0f));
    EXPECT_EQ(-2.0f, __int_as_float(static_cast<int>(0xc0000000u)));
    // fma rounds once: (1 + 2^-23)(1 - 2^-23) - 1 = -2^-46 exactly.
    EXPECT_EQ(-0x1p-46f, __fmaf_rn(1.0f + 0x1p-23f, 1.0f - 0x1p-23f, -1.0f));
}

// The minimum and maximum of floats and doubles as a GPU computes them, checked in both operand
// orders: a NaN operand yields the other, two NaNs give NaN, and -0 orders below +0. Operands come
// from volatile memory so that nothing is folded at compile time; the folded calls must agree.
template <class T>
struct MinMaxRow {
    T a;
    T b;
    T min;
    T max;
};

template <class T>
bool sameValue(T expected, T actual)
{
    return std::isnan(expected) ? std::isnan(actual)
                                : expected == actual && std::signbit(expected) == std::signbit(actual);
}

template <class T>
void expectMinMaxTable(T (*minimum)(T, T), T (*maximum)(T, T), T denormal)
{
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    const T zero = 0;
    const MinMaxRow<T> rows[] = {
        {zero, -zero, -zero, zero},
        {zero, zero, zero, zero},
        {-zero, -zero, -zero, -zero},
        {T(1), T(-1), T(-1), T(1)},
        {T(2), T(2), T(2), T(2)},
        {nan, T(3), T(3), T(3)},
        {-nan, T(-3), T(-3), T(-3)},
        {nan, nan, nan, nan},
        {nan, -zero, -zero, -zero},
        {inf, -inf, -inf, inf},
        {inf, nan, inf, inf},
        {zero, denormal, zero, denormal},
        {-denormal, denormal, -denormal, denormal},
        {-zero, -denormal, -denormal, -zero},
    };
    for (const MinMaxRow<T>& row : rows) {
        for (const bool swapped : {false, true}) {
            volatile T first = swapped ? row.b : row.a;
            volatile T second = swapped ? row.a : row.b;
            const T a = first;
            const T b = second;
            SCOPED_TRACE(::testing::Message() << a << ", " << b);
            EXPECT_TRUE(sameValue(row.min, minimum(a, b)));
            EXPECT_TRUE(sameValue(row.max, maximum(a, b)));
            EXPECT_TRUE(sameValue(row.min, min(a, b)));
            EXPECT_TRUE(sameValue(row.max, max(a, b)));
            if constexpr (std::is_same_v<T, float>) {
                // A float and a double compare as doubles.
                const double wide = b;
                EXPECT_TRUE(sameValue<double>(row.min, min(a, wide)));
                EXPECT_TRUE(sameValue<double>(row.min, min(wide, a)));
                EXPECT_TRUE(sameValue<double>(row.max, max(a, wide)));
                EXPECT_TRUE(sameValue<double>(row.max, max(wide, a)));
            }
        }
    }
}

TEST(IntrinsicsTest, MinimumAndMaximumAreCommutativeWithNegativeZeroBelowPositiveZero)
{
    expectMinMaxTable<float>([](float a, float b) { return fminf(a, b); }, [](float a, float b) { return fmaxf(a, b); },
                             0x1p-149f);
    expectMinMaxTable<double>([](double a, double b) { return fmin(a, b); },
                              [](double a, double b) { return fmax(a, b); }, 0x1p-1074);
    // A call the compiler folds gives what a run-time call gives.
    EXPECT_TRUE(std::signbit(fminf(0.0f, -0.0f)));
    EXPECT_TRUE(std::signbit(fminf(-0.0f, 0.0f)));
    EXPECT_FALSE(std::signbit(fmaxf(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(fmaxf(-0.0f, 0.0f)));
}

// Whether min/max or fmin/fmax compile for the operand types: a spelling that the stand-in cannot
// compute as a GPU does must not.
template <class A, class B>
concept MinCompiles = requires(A a, B b)
{
    min(a, b);
};
template <class A, class B>
concept MaxCompiles = requires(A a, B b)
{
    max(a, b);
};
template <class A, class B>
concept FminCompiles = requires(A a, B b)
{
    fmin(a, b);
};
template <class A, class B>
concept FmaxCompiles = requires(A a, B b)
{
    fmax(a, b);
};
template <class A, class B>
constexpr bool kMinOrMaxCompiles = MinCompiles<A, B> || MaxCompiles<A, B>;
template <class A, class B>
constexpr bool kFminOrFmaxCompiles = FminCompiles<A, B> || FmaxCompiles<A, B>;

TEST(IntrinsicsTest, FminAndFmaxOfTwoFloatsDoNotCompile)
{
    // They would reach the C library's, which gives the second of two equal operands: fmax(+0.f, -0.f)
    // was -0. fminf/fmaxf and min/max of floats are the spellings that compute as a GPU does.
    EXPECT_FALSE((kFminOrFmaxCompiles<float, float>));
    EXPECT_TRUE((kFminOrFmaxCompiles<double, double>));
    EXPECT_TRUE((kFminOrFmaxCompiles<float, double>));
}

// Integer min and max in both operand orders, with the overload's result type.
template <class R, class A, class B>
void expectIntegerMinMax(A a, B b, R smaller, R larger)
{
    static_assert(std::is_same_v<decltype(min(a, b)), R> && std::is_same_v<decltype(max(b, a)), R>);
    SCOPED_TRACE(::testing::Message() << a << ", " << b);
    EXPECT_EQ(smaller, min(a, b));
    EXPECT_EQ(smaller, min(b, a));
    EXPECT_EQ(larger, max(a, b));
    EXPECT_EQ(larger, max(b, a));
}

TEST(IntrinsicsTest, IntegerMinimumAndMaximumOfEachWidthCompareMixedSignednessAsUnsigned)
{
    const int64_t big = 5000000000;
    expectIntegerMinMax<int>(-7, 3, -7, 3);
    expectIntegerMinMax<int>(short{-2}, 1, -2, 1);
    expectIntegerMinMax<unsigned int>(0x80000000u, 0x7fffffffu, 0x7fffffffu, 0x80000000u);
    expectIntegerMinMax<unsigned int>(-1, 1u, 1u, UINT_MAX);
    expectIntegerMinMax<int64_t>(big, int64_t{7}, 7, big);
    expectIntegerMinMax<int64_t>(-big, int64_t{7}, -big, 7);
    expectIntegerMinMax<unsigned long>(-1L, 1UL, 1UL, ULONG_MAX);
    expectIntegerMinMax<unsigned long>(ULONG_MAX, 0UL, 0UL, ULONG_MAX);
    expectIntegerMinMax<long long>(-static_cast<long long>(big), 3LL, -static_cast<long long>(big), 3LL);
    expectIntegerMinMax<unsigned long long>(-5LL, 3ULL, 3ULL, ULLONG_MAX - 4);
    expectIntegerMinMax<unsigned long long>(static_cast<unsigned long long>(big), 7ULL, 7ULL,
                                            static_cast<unsigned long long>(big));
    // Operands of different widths match no single overload, as under nvcc: max(int64_t{5000000000}, 7)
    // must not compile rather than take the int overload and give 705032704.
    EXPECT_FALSE((kMinOrMaxCompiles<int64_t, int>));
    EXPECT_FALSE((kMinOrMaxCompiles<int, int64_t>));
    EXPECT_FALSE((kMinOrMaxCompiles<unsigned int, long long>));
    EXPECT_FALSE((kMinOrMaxCompiles<long, long long>));
    EXPECT_FALSE((kMinOrMaxCompiles<unsigned long long, float>));
}

TEST(IntrinsicsTest, IntegerBitOperations)
{
    EXPECT_EQ(32, __popc(0xffffffffu));
    EXPECT_EQ(32, __clz(0));
    EXPECT_EQ(0, __clz(-1));
    EXPECT_EQ(0, __ffs(0));
    EXPECT_EQ(5, __ffs(0x10));
    EXPECT_EQ(0x80000000u, __brev(1u));
    EXPECT_EQ(0x1e6a2c48u, __brev(0x12345678u));
    EXPECT_EQ(0x33221100u, __byte_perm(0x33221100u, 0x77665544u, 0x3210));
    EXPECT_EQ(0x44556677u, __byte_perm(0x33221100u, 0x77665544u, 0x4567));
    EXPECT_EQ(0x00000000u, __umulhi(0xffffu, 0xffffu));
    EXPECT_EQ(0xfffffffeu, __umulhi(0xffffffffu, 0xffffffffu));
    EXPECT_EQ(-6, __mul24(0x7fffffe, 3)) << "only the low 24 bits, sign-extended, take part";
    EXPECT_EQ(6, __mul24(2, 3));
}

} // namespace
