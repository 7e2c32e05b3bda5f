/*
 * Turns a dense noise curve into the sample table of a sparse LUT and builds that LUT with
 * SparseLutBuilder, throwing the builder's own error code when it fails.
 */
#include "tolm/cicTolmNoiseSparseLuts.h"

#include "error/cicExceptions.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

constexpr size_t kFirstSample = 3;
constexpr size_t kSampleStep = 8;
constexpr double kCurveScale = 0.125;
// A later sample replaces the maximum only when it is larger by more than this.
constexpr double kMaximumTolerance = 1e-12;
constexpr double kFlatFraction = 0.2;
// Samples at or below this, zero and negative ones included, are not inverted and take the cap.
constexpr double kSmallestInvertible = 0x1p-52;

SparseLut build(const SparseLutConfig& config, const std::vector<double>& table, OptimizationMethod method)
{
    SparseLut lut;
    const ErrorCode result = SparseLutBuilder::build(config, table, method, true, true, lut, true, nullptr);
    if (result != ErrorCodeSuccess) {
        throw CicSignal(result, CIC_LOCATION, "Error building Sparse LUT.");
    }
    return lut;
}

// The largest value the LUT's unsigned base holds: (2^(fraction + integer bits) - 1) / 2^fraction.
double baseCap(const SparseLutConfig& config)
{
    // A signed base gives up one bit, e.g. 15 fraction and 1 integer bits, signed, give (2^15 - 1)
    // / 2^15.
    const int bits = config.baseFractionBits + config.baseIntegerBits - config.baseSigned;
    return (std::ldexp(1.0, bits) - 1.0) / std::ldexp(1.0, config.baseFractionBits);
}

} // namespace

std::vector<double> sampleNoiseCurve(const std::vector<double>& curve, double factor)
{
    std::vector<double> samples;
    for (size_t n = kFirstSample; n < curve.size(); n += kSampleStep) {
        samples.push_back(curve[n] * factor);
    }
    return samples;
}

std::vector<double> scaledNoiseSamples(const std::vector<double>& curve, double level)
{
    return sampleNoiseCurve(curve, level * kCurveScale);
}

std::vector<double> inverseNoiseSamples(const std::vector<double>& curve)
{
    std::vector<double> samples = sampleNoiseCurve(curve, kCurveScale);
    size_t maximum = 0;
    for (size_t n = 1; n < samples.size(); ++n) {
        // Ties within the tolerance keep the earlier index, so the first of several near-equal
        // peaks counts as the maximum.
        if (samples[n] > samples[maximum] + kMaximumTolerance) {
            maximum = n;
        }
    }
    const size_t flat =
        samples.empty() ? 0 : static_cast<size_t>(std::ceil(static_cast<double>(maximum + 1) * kFlatFraction)) - 1;
    const double cap = baseCap(afaNoiseSparseLutConfig());
    for (double& sample : samples) {
        sample = sample > kSmallestInvertible ? std::min(cap, 1.0 / sample) : cap;
    }
    if (flat > 0) {
        // Runs after inversion, so the leading entries copy the inverted, capped value at index
        // flat.
        std::fill_n(samples.begin(), flat, samples[flat]);
    }
    return samples;
}

SparseLut buildScaledNoiseSparseLut(const std::vector<double>& curve, double level)
{
    return build(renoiserSparseLutConfig(), scaledNoiseSamples(curve, level), OptimizationMethodGroupSums);
}

SparseLut buildInverseNoiseSparseLut(const std::vector<double>& curve)
{
    return build(afaNoiseSparseLutConfig(), inverseNoiseSamples(curve), OptimizationMethodGroupMeans);
}

} // namespace camera_image_core
