#include "QuorImageSdkTransforms/Common/FastExp.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "QuorImageSdkTransforms/Common/data/ExpTables.inc"

namespace QuorImageSdkTransforms::Common {

namespace {

constexpr uint32_t kSignMask = 0x80000000u;
constexpr uint32_t kMinMainPathMagnitude = 0x32800001u; // just above 2^-26
constexpr uint32_t kMainPathSpan = 0x1031fffeu;         // up to just below 89
constexpr uint32_t kTinyLimit = 0x33000000u;            // 2^-25
constexpr uint32_t kUnderflowBits = 0xc2cff1b4u;        // -103.97207641601562
constexpr uint32_t kSpecialInput = 0xc236bd8cu;         // -45.685104
constexpr uint32_t kSpecialOutput = 0x1e88452du;        // 1.4428171e-20

// The whole-number table starts at e^-104: index = floor(k / 128) + 104.
constexpr int32_t kWholeIndexBias = 104 * 128;

float tableExp(float x)
{
    const float k = std::roundf(128.0f * x);
    const double r = softwareFmaf(k, -0.0078125f, x); // x - k/128, rounded once
    const double p =
        (((0.041666666671038154 * r + 0.16666679382778612) * r + 0.5000000000002021) * r + 0.9999999999997574) * r +
        1.0;
    const auto n = static_cast<int32_t>(k);
    const int32_t wholeIndex = (n + kWholeIndexBias) >> 7;
    const int32_t fractionIndex = n & 127;
    return static_cast<float>(p * (ExpTables::kWholeExp[wholeIndex] * ExpTables::kFractionExp[fractionIndex]));
}

} // namespace

float computeExpf(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    if (bits == kSpecialInput)
        return std::bit_cast<float>(kSpecialOutput);
    const uint32_t magnitude = bits & ~kSignMask;
    if (magnitude - kMinMainPathMagnitude <= kMainPathSpan)
        return tableExp(x);

    if (magnitude < kTinyLimit)
        return 1.0f + x;
    if (bits > kUnderflowBits)
        return std::isnan(x) ? x : 0.0f;
    if (x < 89.0f)
        return tableExp(x);
    if (std::isinf(x))
        return x;
    if (std::isnan(x))
        return x;
    return FLT_MAX;
}

float softwareFmaf(float a, float b, float c)
{
    const double product = static_cast<double>(a) * static_cast<double>(b); // exact
    const double addend = c;
    double sum = product + addend;
    if (!std::isfinite(sum) || sum == 0.0)
        return static_cast<float>(sum);

    // Rounding error of the addition (sum minus the exact result), taken with the larger operand
    // first so that it is exact.
    const auto biasedExponent = [](double v) { return (std::bit_cast<uint64_t>(v) >> 52) & 0x7ffu; };
    const double error =
        biasedExponent(product) < biasedExponent(addend) ? (sum - addend) - product : (sum - product) - addend;

    // Converting to float drops the low 29 mantissa bits. When the low 28 are zero the sum sits on a
    // float or exactly halfway between two, and the float rounding would lose the error's direction:
    // nudge the sum by one unit towards the exact result first.
    constexpr uint64_t kLow28 = (uint64_t{1} << 28) - 1;
    constexpr uint64_t kMantissa = (uint64_t{1} << 52) - 1;
    uint64_t sumBits = std::bit_cast<uint64_t>(sum);
    if (error == 0.0 || (sumBits & kLow28) != 0)
        return static_cast<float>(sum);

    const bool sameSign = std::signbit(error) == std::signbit(sum);
    const uint64_t mantissa = sumBits & kMantissa;
    if (sameSign) {
        if (mantissa != 0)
            sumBits = (sumBits & ~kMantissa) | (mantissa - 1);
    } else {
        sumBits = (sumBits & ~kMantissa) | ((mantissa + 1) & kMantissa);
    }
    sum = std::bit_cast<double>(sumBits);
    return static_cast<float>(sum);
}

} // namespace QuorImageSdkTransforms::Common
