/*
 * Holds the numeric steps of the prototype design: loading a bank from flat arrays, approximating
 * a ratio to a phase budget, deriving a cutoff from a table or from detail, and blending bank
 * filters into a kernel. The cutoff functions lower the ratio through its reference.
 */
#include "auraCalc/cicAuraFilterDesign.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace camera_image_core::aura_calc {

namespace {

constexpr double kMinimumCutoff = 0.2;
constexpr double kMaximumCutoff = 0.8;
constexpr double kMaximumRatio = 0.8;
constexpr size_t kRowOfHalfDetail = 50;

std::span<const double> slice(std::span<const double> values, size_t offset, size_t count)
{
    // Comparing count with size - offset, once offset <= size is known, keeps offset + count from
    // overflowing.
    if (offset > values.size() || count > values.size() - offset) {
        throw std::out_of_range("filter bank arrays are shorter than their filters and taps");
    }
    return values.subspan(offset, count);
}

} // namespace

void AuraFilterbank::clear()
{
    numberOfFilters = 0;
    numberOfTaps = 0;
    sharpness0.clear();
    sharpness1.clear();
    optimizedFrequencies.clear();
}

void loadFilterbank(AuraFilterbank& bank, uint32_t numberOfFilters, uint32_t numberOfTaps,
                    std::span<const double> sharpness0, std::span<const double> sharpness1,
                    std::span<const double> optimizedFrequencies)
{
    const size_t taps = numberOfTaps;
    // Frequencies are checked before the bank is cleared, so a short frequency array leaves the
    // bank untouched. A short sharpness array throws after clearing and leaves the bank partly
    // filled.
    const std::span<const double> frequencies = slice(optimizedFrequencies, 0, numberOfFilters);
    bank.clear();
    bank.numberOfFilters = numberOfFilters;
    bank.numberOfTaps = numberOfTaps;
    for (size_t i = 0; i < numberOfFilters; ++i) {
        const std::span<const double> filter0 = slice(sharpness0, i * taps, taps);
        const std::span<const double> filter1 = slice(sharpness1, i * taps, taps);
        bank.sharpness0.emplace_back(filter0.begin(), filter0.end());
        bank.sharpness1.emplace_back(filter1.begin(), filter1.end());
    }
    bank.optimizedFrequencies.assign(frequencies.begin(), frequencies.end());
}

void approximateRatio(uint32_t maxPhaseNumber, uint32_t& m, uint32_t& n)
{
    const std::pair<uint64_t, uint64_t> original{m, n};
    const double exact = static_cast<double>(m) / static_cast<double>(n);
    // Every candidate's error is at most the exact ratio, so the 3 x exact start is beaten at i =
    // 1.
    double bestError = 3.0 * exact;
    for (uint32_t i = 1; i <= maxPhaseNumber; ++i) {
        // Floor division keeps h/i at or below M/N. For 17/10 with budget 8, 5/3 wins: 10/6 only
        // ties it, and the strict test keeps the smaller denominator.
        const uint64_t h = static_cast<uint64_t>(i) * original.first / original.second;
        const double error = std::fabs(static_cast<double>(h) / i - exact);
        if (error < bestError) {
            m = static_cast<uint32_t>(h);
            n = i;
            bestError = error;
        }
    }
}

double cutoffFromTable(const AuraCutoffTable& table, double detail, double& ratio)
{
    ratio = std::min(ratio, table.offset);
    // Detail 0.237 picks row 24, whose coefficients are 96 to 99.
    const size_t row = detail < 0.5 ? static_cast<size_t>(std::round(100.0 * detail)) : kRowOfHalfDetail;
    const size_t first = 4 * row;
    const double b = ratio - table.offset;
    const double cutoff = table.coefficients.at(first) * b * b * b + table.coefficients.at(first + 1) * b * b +
                          table.coefficients.at(first + 2) * b + table.coefficients.at(first + 3);
    return std::clamp(cutoff, kMinimumCutoff, kMaximumCutoff);
}

double cutoffFromDetail(double detail, double detailGain, double& ratio)
{
    ratio = std::min(ratio, kMaximumRatio);
    // Detail 0.5 makes the cutoff equal to the ratio. With gain 0.3, detail 0 gives 0.7 x ratio,
    // so ratio 0.25 gives 0.175, which is clamped to 0.2.
    const double cutoff = ((detail - 0.5) * detailGain * 2.0 + 1.0) * ratio;
    return std::clamp(cutoff, kMinimumCutoff, kMaximumCutoff);
}

std::vector<double> interpolateKernel(const AuraFilterbank& bank, uint32_t taps, double sharpening, double cutoff)
{
    const std::vector<double>& f = bank.optimizedFrequencies;
    if (f.empty()) {
        throw std::out_of_range("the prototype filter bank holds no filters");
    }
    // above is the last filter whose frequency the cutoff reaches (0 if none), and next is the
    // first one it stays below (the last if none). With frequencies 0.2, 0.4, 0.6 and cutoff 0.5
    // they are 1 and 2.
    size_t above = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (cutoff >= f[i]) {
            above = i;
        }
    }
    size_t next = f.size() - 1;
    for (size_t i = 0; i < f.size(); ++i) {
        if (cutoff < f[i]) {
            next = i;
            break;
        }
    }

    const double s = sharpening;
    std::vector<double> blended(taps);
    // Below the first frequency, or from the last one on, both indices coincide and a single
    // filter is blended only by sharpness.
    if (next == above) {
        for (size_t i = 0; i < taps; ++i) {
            blended[i] = (1.0 - s) * bank.sharpness0.at(next).at(i) + s * bank.sharpness1.at(next).at(i);
        }
    } else {
        // b weighs the lower neighbour; in the example above b = (0.6 - 0.5) / 0.2 = 0.5, so both
        // neighbours weigh half.
        const double b = (f[next] - cutoff) / (f[next] - f[above]);
        const double e = 1.0 - b;
        for (size_t i = 0; i < taps; ++i) {
            blended[i] = s * (e * bank.sharpness1.at(next).at(i) + b * bank.sharpness1.at(above).at(i)) +
                         (1.0 - s) * (b * bank.sharpness0.at(above).at(i) + e * bank.sharpness0.at(next).at(i));
        }
    }
    return {blended.rbegin(), blended.rend()};
}

} // namespace camera_image_core::aura_calc
