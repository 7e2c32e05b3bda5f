/*
 * Builds the SARN-1 noise table. It picks a piecewise-linear variance model by colorimetric
 * dataset identifier. For each code value it stores factorK times the noise standard deviation at
 * that level above black, truncated and clamped to 0..32767.
 */
#include "QuorImageSdkTransforms/Common/Denoise/Sarn1NoiseLut.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace QuorImageSdkTransforms::Common::Denoise {

namespace {

using namespace QuorImageSdk::Metadata;

// Variance of the sensor noise at x code values above black. The segment borders stand as
// measured, without smoothing.
using VarianceModel = double (*)(double x);

double lowSignalVariance(double x)
{
    return x / 2.93 + 4.5;
}

double p3m2Variance(double x)
{
    // Example: x = 1000 falls in the middle segment, giving 2.576 * 1000 - 1962 = 614.
    if (x < 880) {
        return lowSignalVariance(x);
    }
    if (x < 1300) {
        return 2.576 * x - 1962;
    }
    return x / 2.59 + 885;
}

double p2wVariance(double x)
{
    if (x < 570) {
        return lowSignalVariance(x);
    }
    if (x < 771) {
        return 1.62 * x - 721;
    }
    return 0.44 * x + 180;
}

// Several identifiers share one model. An identifier not in the list throws
// ResultCodeInvalidFormat, and the message names it.
VarianceModel varianceModel(std::string_view identifier)
{
    const struct {
        const char* (*identifier)();
        VarianceModel model;
    } kModels[] = {
        {metaValueColorimetricDataSetP3M2, p3m2Variance},
        {metaValueColorimetricDataSetP3M2Mxnd, p3m2Variance},
        {metaValueColorimetricDataSetP3M3, lowSignalVariance},
        {metaValueColorimetricDataSetP3M3Mxnd, lowSignalVariance},
        {metaValueColorimetricDataSetP3W, lowSignalVariance},
        {metaValueColorimetricDataSetP2W, p2wVariance},
        {metaValueColorimetricDataSetP2WMxnd, p2wVariance},
    };
    for (const auto& entry : kModels) {
        // Compares the string_view with each vocabulary string by content.
        if (identifier == entry.identifier()) {
            return entry.model;
        }
    }
    const std::string message =
        std::string("Unknown ") + metaKeyColorimetricDataSetIdentifier() + ": '" + std::string(identifier) + "'.";
    throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
}

} // namespace

std::vector<int16_t> makeSarn1NoiseLut(std::string_view colorimetricDataSetIdentifier, double factorK,
                                       uint16_t blackOffset)
{
    const VarianceModel variance = varianceModel(colorimetricDataSetIdentifier);
    std::vector<int16_t> lut(kSarn1NoiseLutSize);
    for (size_t i = 0; i < lut.size(); ++i) {
        // Code values at or below blackOffset count as zero signal. Every model then returns
        // lowSignalVariance(0) = 4.5, so the limit is sqrt(4.5) * factorK.
        const double x = i > blackOffset ? static_cast<double>(i - blackOffset) : 0.0;
        // Example with blackOffset 256 and factorK 2: i = 1256 gives x = 1000, p2wVariance = 0.44
        // * 1000 + 180 = 620, sqrt is about 24.9, and the limit of about 49.8 is stored as 49. A
        // negative factorK clamps to 0.
        const double limit = std::sqrt(variance(x)) * factorK;
        // A limit beyond the entry's range keeps the nearest representable one.
        lut[i] = static_cast<int16_t>(std::trunc(std::clamp(limit, 0.0, 32767.0)));
    }
    return lut;
}

} // namespace QuorImageSdkTransforms::Common::Denoise
