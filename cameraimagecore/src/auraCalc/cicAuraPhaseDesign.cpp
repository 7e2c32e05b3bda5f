/*
 * Lays out the phases and input steps of a polyphase scaler bank and designs the filter for each
 * phase. layoutUniformPhases spaces a budget of phases evenly for the GPU scaler.
 * layoutHardwarePhases places each output position of one period of m inputs and n outputs, then
 * derives its phase and the integer input steps between positions. It packs them into per-core
 * control codes in the bank's sequence. designPhaseFilter then builds the coefficient vector for
 * one phase from a prototype kernel, using the sinc, convolution and Hamming helpers.
 */
#include "auraCalc/cicAuraPhaseDesign.h"

#include "cicVectorUtils.h"
#include "error/cicExceptions.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace camera_image_core::aura_calc {

namespace {

// A mark in a control code: an output position starts at this input position.
constexpr int64_t kOutputMark = 128;
// Phases this close to one half use the window one tap longer.
constexpr double kHalfPhaseTolerance = 1e-10;

// One control code per input position of the period (downscaling): marked positions hold the
// output index plus the mark, the others 0.
std::vector<int64_t> downscalingCodes(const std::vector<int64_t>& positions, uint32_t period)
{
    // Positions are reduced modulo the period into [0, period), so negative positions mark too;
    // two positions that fall on the same input mark it only once.
    std::vector<bool> marked(period, false);
    for (const int64_t position : positions) {
        marked[static_cast<size_t>(((position % period) + period) % period)] = true;
    }
    std::vector<int64_t> codes(period, 0);
    int64_t outputIndex = 0;
    // Output indices are handed out in input order: positions {0, 2} in a period of 3 give codes
    // {128, 0, 129}.
    for (size_t i = 0; i < period; ++i) {
        if (marked[i]) {
            codes[i] = outputIndex++ + kOutputMark;
        }
    }
    return codes;
}

} // namespace

void layoutUniformPhases(uint32_t maxPhaseNumber, bool integerOutput, uint32_t reducedInput, uint32_t reducedOutput,
                         FilterT<double>& bank)
{
    bank.phases.clear();
    const double spacing = 1.0 / maxPhaseNumber;
    for (uint32_t k = 0; k < maxPhaseNumber; ++k) {
        // With P = 4, double output gives phases -0.5, -0.25, 0, 0.25; integer output gives 0,
        // 0.25, -0.5, -0.25, the same offsets wrapped into [-0.5, 0.5).
        const double position = k * spacing;
        if (!integerOutput) {
            bank.phases.push_back(position - 0.5);
        } else {
            bank.phases.push_back(position < 0.5 ? position : position - 1.0);
        }
    }
    bank.steps = {static_cast<double>(reducedOutput) / reducedInput};
}

void layoutHardwarePhases(uint32_t reducedInput, uint32_t reducedOutput, uint32_t inputScaleFactor,
                          uint32_t outputScaleFactor, int32_t parallelCores, FilterT<double>& bank)
{
    const uint32_t m = reducedInput;
    const uint32_t n = reducedOutput;
    if (m == 0 || static_cast<uint64_t>(outputScaleFactor) * m / n > inputScaleFactor) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "The approximated ratio is erroneous.");
    }

    // Centres the output positions on the input, corrected for the approximation error.
    const double centring = (static_cast<double>(m) - n + static_cast<double>(inputScaleFactor) * n -
                             static_cast<double>(outputScaleFactor) * m) /
                            (2.0 * n);
    std::vector<int64_t> positions(n);
    bank.phases.assign(n, 0.0);
    for (uint32_t k = 0; k < n; ++k) {
        // Position k is k·m/n + centring. For example m = 3, n = 2 with exact factors 3 and 2 give
        // centring 0.25, positions 0.25 and 1.75, rounded to 0 and 2 with phases 0.25 and -0.25.
        const double position = (static_cast<double>(k) * m + centring * n) / n;
        positions[k] = static_cast<int64_t>(std::round(position));
        bank.phases[k] = position - static_cast<double>(positions[k]);
    }

    bank.steps.clear();
    if (n == 1) {
        bank.steps.push_back(m);
    } else {
        // Steps are the gaps between rounded positions plus the wrap into the next period, so they
        // sum to m; the example above gives {2, 1}.
        for (uint32_t k = 0; k + 1 < n; ++k) {
            bank.steps.push_back(static_cast<double>(positions[k + 1] - positions[k]));
        }
        bank.steps.push_back(static_cast<double>(positions[0] + m - positions[n - 1]));
    }

    std::vector<int64_t> codes;
    // Downscaling marks input positions; upscaling codes output k as k plus 128 times its step, so
    // m = 2, n = 3 (factors 2 and 3) with steps {1, 0, 1} give 128, 1, 130.
    if (n < m) {
        codes = downscalingCodes(positions, m);
    } else {
        for (uint32_t k = 0; k < n; ++k) {
            codes.push_back(k + kOutputMark * static_cast<int64_t>(bank.steps[k]));
        }
    }
    // The codes repeat to the least common multiple of their count and parallelCores: 3 codes on 2
    // cores give 6 entries. Only the low byte of each code is kept.
    const int64_t length = std::lcm(static_cast<int64_t>(parallelCores), static_cast<int64_t>(codes.size()));
    bank.sequence.resize(static_cast<size_t>(length));
    for (size_t i = 0; i < bank.sequence.size(); ++i) {
        bank.sequence[i] = static_cast<uint8_t>(codes[i % codes.size()] & 0xff);
    }
}

std::vector<double> designPhaseFilter(double phase, uint32_t taps, double windowBlend,
                                      const std::vector<double>& kernel)
{
    double x = phase;
    // For even taps the filter centre lies between two taps, so the phase is taken half a tap
    // further.
    if (taps % 2 == 0) {
        x -= 0.5;
    }
    // A negative offset is designed as its positive mirror and the coefficients are reversed at
    // the end.
    const bool mirrored = x < 0.0;
    if (mirrored) {
        x = -x;
    }

    const std::vector<double> sinc = sincVector(2 * size_t{taps} + 1, taps, x);
    // Entries taps to 2·taps - 1 of this convolution become the filter; an empty kernel gives an
    // empty convolution, so full.at throws std::out_of_range.
    const std::vector<double> full = convolve(kernel, sinc);

    // The window grows to taps + 1 at x = 0.5 and to taps + 2 beyond it, and only its first taps
    // values are used. For example taps = 4, phase -0.3 gives x = 0.8 and a window of 6.
    size_t windowLength = taps;
    if (std::fabs(x - 0.5) <= kHalfPhaseTolerance) {
        windowLength = size_t{taps} + 1;
    } else if (x > 0.5) {
        windowLength = size_t{taps} + 2;
    }
    const std::vector<double> window = hammingWindow(windowLength);

    std::vector<double> filter(taps);
    for (size_t i = 0; i < taps; ++i) {
        // windowBlend 1 applies the full window; 0 leaves the convolved sinc unweighted.
        filter[i] = (windowBlend * window.at(i) + 1.0 - windowBlend) * full.at(taps + i);
    }
    const double gain = std::accumulate(filter.begin(), filter.end(), 0.0);
    for (double& value : filter) {
        value /= gain;
    }
    if (mirrored) {
        std::reverse(filter.begin(), filter.end());
    }
    return filter;
}

} // namespace camera_image_core::aura_calc
