// Integer and float intrinsics of the device language, with the hardware's rounding, saturation
// and NaN rules.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <cuda_runtime.h>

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

// The inlined fminf/fmaxf give what the C library's functions give, bit for bit: a NaN operand
// yields the other operand, equal zeros of either sign the second. The compiler may swap the
// operands of fminf and fmaxf calls, so for those +0 and -0 are both right; the bodies are checked
// exactly. Operands come from volatile memory so that nothing is folded at compile time.
TEST(IntrinsicsTest, InlineMinMaxMatchTheLibrary)
{
    // Through volatile pointers the library's own functions run.
    float (*volatile libraryMin)(float, float) = &::fminf;
    float (*volatile libraryMax)(float, float) = &::fmaxf;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    volatile float values[] = {nan, -nan, 0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, 0x1p-149f, -0x1p-149f, 3.5f};
    const auto same = [](float expected, float actual) {
        return std::isnan(expected) ? std::isnan(actual) : __float_as_int(expected) == __float_as_int(actual);
    };
    const auto sameUpToZeroSign = [&](float expected, float actual) {
        return same(expected, actual) || (expected == 0.0f && actual == 0.0f);
    };
    for (const volatile float& x : values) {
        for (const volatile float& y : values) {
            const float a = x;
            const float b = y;
            SCOPED_TRACE(::testing::Message() << a << ", " << b);
            EXPECT_TRUE(same(libraryMin(a, b), cudacpu::detail::minOfFloats(a, b)));
            EXPECT_TRUE(same(libraryMax(a, b), cudacpu::detail::maxOfFloats(a, b)));
            EXPECT_TRUE(sameUpToZeroSign(libraryMin(a, b), fminf(a, b)));
            EXPECT_TRUE(sameUpToZeroSign(libraryMax(a, b), fmaxf(a, b)));
            EXPECT_TRUE(sameUpToZeroSign(libraryMin(a, b), min(a, b)));
            EXPECT_TRUE(sameUpToZeroSign(libraryMax(a, b), max(a, b)));
        }
    }
    // The rule spelled out.
    volatile float two = 2.0f;
    volatile float notANumber = nan;
    EXPECT_EQ(2.0f, fminf(notANumber, two));
    EXPECT_EQ(2.0f, fmaxf(two, notANumber));
    EXPECT_EQ(2.0f, min(two, notANumber));
    EXPECT_EQ(static_cast<int>(0x80000000u), __float_as_int(cudacpu::detail::minOfFloats(0.0f, -0.0f)));
    EXPECT_EQ(0, __float_as_int(cudacpu::detail::maxOfFloats(-0.0f, 0.0f)));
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
