/*
 * Packs PrepDebayer's white-balance gains into the kernel's int4, checking each colour gain's
 * fixed-point range first.
 */
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerGains.h"

#include "QuorImageSdk/Types/Result.h"

#include <cmath>
#include <string>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {

namespace {

constexpr float kFractionScale = 16777216.0f; // 2^24
constexpr float kInt32Limit = 2147483648.0f;  // 2^31

int toFixedPoint(float gain, const char* colour)
{
    const float product = gain * kFractionScale;
    if (!std::isfinite(product) || product >= kInt32Limit || product < -kInt32Limit) {
        const std::string message = std::string("Unexpected ") + colour + " gain value in PrepDebayer.";
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    return static_cast<int>(std::trunc(product));
}

} // namespace

int4 toFixedPointGains(const std::array<float, 4>& gains)
{
    // The fourth value, the black offset, is only cast to int; it is neither scaled nor checked.
    return make_int4(toFixedPoint(gains[0], "red"), toFixedPoint(gains[1], "green"), toFixedPoint(gains[2], "blue"),
                     static_cast<int>(gains[3]));
}

} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
