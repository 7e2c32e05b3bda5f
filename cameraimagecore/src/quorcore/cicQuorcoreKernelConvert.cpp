/*
 * Converts floating-point filter kernels into integer taps whose sum equals the rounded sum of the
 * scaled inputs. roundPreservingSumWide does the rounding and sum correction in 64 bits.
 * roundPreservingSum checks inputs and results against 32 bits before narrowing. quantiseKernelRow
 * first scales by 2^fractionBits and then checks the taps against the hardware bit width.
 * quantiseKernel runs each row of a kernel through quantiseKernelRow.
 */
#include "quorcore/cicQuorcoreKernelConvert.h"

#include "error/cicExceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace camera_image_core {

namespace {

// The bound is inclusive below and exclusive above, matching the int32 range [-2^31, 2^31).
constexpr double kInt32Limit = 2147483648.0; // 2^31

// roundPreservingSum in 64 bits; the values and the target must be finite and below 2^31 in
// magnitude.
std::vector<int64_t> roundPreservingSumWide(const std::vector<double>& values, double target)
{
    const size_t n = values.size();
    if (n == 0) {
        return {};
    }
    std::vector<int64_t> rounded(n);
    std::vector<double> fraction(n);
    int64_t sum = 0;
    for (size_t k = 0; k < n; ++k) {
        const double r = std::round(values[k]);
        rounded[k] = static_cast<int64_t>(r);
        fraction[k] = values[k] - r;
        sum += rounded[k];
    }
    // Example: values 0.4, 0.4, 0.4 and target 1.2 round to 0, 0, 0, so the residual is 1 and
    // entry 0 is raised, giving 1, 0, 0. Values 0.6 three times with target 1.8 round to 1, 1, 1,
    // so the residual is -1 and entry 2 is lowered, giving 1, 1, 0.
    const int64_t residual = static_cast<int64_t>(std::round(target - static_cast<double>(sum)));

    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts by descending fraction; the stable sort keeps index order among equal fractions.
    std::stable_sort(order.begin(), order.end(), [&fraction](size_t a, size_t b) { return fraction[a] > fraction[b]; });

    // |residual| single steps, taken round-robin along order (from its end when lowering): every
    // entry takes |residual| / n steps and the first |residual| mod n of them one more.
    const int64_t steps = std::llabs(residual);
    const int64_t rounds = steps / static_cast<int64_t>(n);
    const size_t extra = static_cast<size_t>(steps % static_cast<int64_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const int64_t count = rounds + (i < extra ? 1 : 0);
        if (residual > 0) {
            rounded[order[i]] += count;
        } else {
            rounded[order[n - 1 - i]] -= count;
        }
    }
    return rounded;
}

// NaN fails both comparisons and is therefore rejected.
bool fitsInt32(double value)
{
    return value >= -kInt32Limit && value < kInt32Limit;
}

} // namespace

std::vector<int32_t> roundPreservingSum(const std::vector<double>& values, double target)
{
    if (!std::all_of(values.begin(), values.end(), fitsInt32) || !fitsInt32(target)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Values to round do not fit 32 bits.");
    }
    const std::vector<int64_t> wide = roundPreservingSumWide(values, target);
    // The sum correction can move an entry near the limit past 2^31, so the results are checked
    // again before narrowing.
    if (!std::all_of(wide.begin(), wide.end(), [](int64_t v) { return fitsInt32(static_cast<double>(v)); })) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Values to round do not fit 32 bits.");
    }
    return std::vector<int32_t>(wide.begin(), wide.end());
}

std::vector<int32_t> quantiseKernelRow(const std::vector<double>& row, uint32_t fractionBits, uint32_t bitWidth)
{
    constexpr const char* kBitWidthMessage =
        "QUORCORE decomposition kernel does not match the bit width. Check the hardware options!";
    if (row.empty()) {
        return {};
    }
    std::vector<double> scaled(row.size());
    double target = 0.0;
    for (size_t k = 0; k < row.size(); ++k) {
        // fractionBits is capped at 4096 so that its conversion to int for ldexp stays in range.
        // Example: row 0.25, 0.5, 0.25 with fractionBits 2 scales to 1, 2, 1 with target 4.
        scaled[k] = std::ldexp(row[k], static_cast<int>(std::min<uint32_t>(fractionBits, 4096)));
        target += scaled[k];
        // No 32-bit tap holds such a value, whatever the bit width.
        if (!fitsInt32(scaled[k])) {
            throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, kBitWidthMessage);
        }
    }
    const std::vector<int64_t> taps = roundPreservingSumWide(scaled, target);
    // The limit is 2^(bitWidth-1), with bitWidth capped at 32. Example: bitWidth 10 allows taps
    // from -512 to 511.
    const double limit = std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(bitWidth, 32)) - 1);
    const auto [smallest, largest] = std::minmax_element(taps.begin(), taps.end());
    if (static_cast<double>(*largest) >= limit || static_cast<double>(*smallest) < -limit) {
        throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, kBitWidthMessage);
    }
    return std::vector<int32_t>(taps.begin(), taps.end());
}

void quantiseKernel(const std::vector<std::vector<double>>& kernel, uint32_t fractionBits, uint32_t bitWidth,
                    std::vector<std::vector<int32_t>>& out)
{
    if (kernel.empty()) {
        throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "QUORCORE decomposition with length 0 in the dataset!");
    }
    out.resize(kernel.size());
    for (size_t r = 0; r < kernel.size(); ++r) {
        out[r] = quantiseKernelRow(kernel[r], fractionBits, bitWidth);
    }
}

} // namespace camera_image_core
