#include "auraCalc/cicAuraFilterT.h"

#include "error/cicExceptions.h"

#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>
#include <numeric>

namespace camera_image_core {

namespace {

// A vector whose coefficients sum to no more than this in magnitude has no gain to normalise.
constexpr double kMinimumGain = 1e-4;
constexpr double kInitialOffset = 0.5;
constexpr double kInitialOffsetStep = 0.1;
// The offset walk ends within a few dozen steps whenever some offset rounds the vector to within
// one of its target sum; when none does (taps that cross a rounding boundary together, such as
// nine equal taps) it would go on forever. After this many steps the residual is left to the
// final correction instead.
constexpr int kMaxOffsetSteps = 1000;

constexpr char kCoefficientTooLarge[] = "Bit depth of filter coefficient is bigger than buffer size in FPGA";

double roundedSum(const std::vector<double>& scaled, double offset, std::vector<double>& rounded)
{
    double total = 0.0;
    for (size_t i = 0; i < scaled.size(); ++i) {
        rounded[i] = std::floor(scaled[i] + offset);
        total += rounded[i];
    }
    return total;
}

} // namespace

std::vector<int32_t> quantizeFilterCoefficients(const std::vector<double>& coefficients, uint32_t bits,
                                                uint32_t maxBits)
{
    std::vector<int32_t> result(coefficients.size(), 0);
    const double gain = std::accumulate(coefficients.begin(), coefficients.end(), 0.0);
    if (coefficients.empty() || std::fabs(gain) <= kMinimumGain) {
        return result;
    }

    const double target = std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(bits, 4096)));
    std::vector<double> scaled(coefficients.size());
    for (size_t i = 0; i < coefficients.size(); ++i) {
        scaled[i] = coefficients[i] / gain * target;
    }

    std::vector<double> rounded(coefficients.size());
    double offset = kInitialOffset;
    double step = kInitialOffsetStep;
    int direction = 0;
    double total = roundedSum(scaled, offset, rounded);
    for (int walked = 0; (total > target + 1.0 || total < target - 1.0) && walked < kMaxOffsetSteps; ++walked) {
        if (total > target) {
            offset -= step;
            if (direction > 0) {
                step *= 0.5;
            }
            direction = -1;
        } else {
            offset += step;
            if (direction < 0) {
                step *= 0.5;
            }
            direction = 1;
        }
        total = roundedSum(scaled, offset, rounded);
    }

    const double allowed = std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(maxBits, 4096)));
    const double limit = std::trunc(offset + allowed);
    for (const double value : rounded) {
        if (value > limit) {
            std::cout << "Warning: Filter coefficient is bigger than allowed, coefficient is: " << value
                      << " > allowed: " << allowed << std::endl;
            throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, kCoefficientTooLarge);
        }
    }

    // The residual (within one of zero unless the walk was cut short) goes to the first largest
    // coefficient, so the result sums to exactly 2^bits.
    const double residual = target - total;
    if (std::fabs(residual) > DBL_EPSILON) {
        size_t largest = 0;
        for (size_t i = 1; i < rounded.size(); ++i) {
            if (rounded[i] > rounded[largest]) {
                largest = i;
            }
        }
        rounded[largest] += residual;
    }

    for (size_t i = 0; i < rounded.size(); ++i) {
        // Also refuses NaN and coefficients beyond 32 bits when maxBits allows more.
        if (!(rounded[i] >= std::numeric_limits<int32_t>::min() && rounded[i] <= std::numeric_limits<int32_t>::max())) {
            throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, kCoefficientTooLarge);
        }
        result[i] = static_cast<int32_t>(rounded[i]);
    }
    return result;
}

void quantizeFilterVectors(uint32_t bits, uint32_t maxBits, const FilterT<double>& source,
                           std::vector<std::vector<int32_t>>& destination)
{
    destination.resize(source.phases.size());
    for (size_t k = 0; k < source.phases.size(); ++k) {
        destination[k] = quantizeFilterCoefficients(source.coefficients.at(k), bits, maxBits);
    }
}

void quantizeFilterBank(uint32_t bits, uint32_t maxBits, const FilterT<double>& source, FilterT<int32_t>& destination)
{
    destination.phases = source.phases;
    destination.steps = source.steps;
    destination.bits = bits;
    quantizeFilterVectors(bits, maxBits, source, destination.coefficients);
    destination.sequence = source.sequence;
}

void initUnityFilterT(uint32_t count, uint32_t taps, FilterT<double>& bank)
{
    bank.steps = {1.0};
    std::vector<double> unity(taps, 0.0);
    unity.at(taps / 2) = 1.0;
    bank.coefficients.assign(count, unity);
}

} // namespace camera_image_core
