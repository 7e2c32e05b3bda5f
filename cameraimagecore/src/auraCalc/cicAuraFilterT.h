#pragma once

#include <cstdint>
#include <vector>

namespace camera_image_core {

// A polyphase scaler filter bank: one coefficient vector per phase. Double banks feed the GPU
// scaler; integer banks hold fixed-point coefficients with `bits` fraction bits that sum to
// 2^bits.
template <typename T>
struct FilterT {
    std::vector<std::vector<T>> coefficients;
    // Sub-pixel phase of each coefficient vector in input samples, within [-0.5, 0.5].
    std::vector<double> phases;
    // Uniform phases: {reduced output/input ratio}. Hardware phases: the input increment before
    // each output position of one period. Unity bank: {1.0}.
    std::vector<double> steps;
    uint32_t bits = 0;
    // Hardware phases only: the per-position control codes.
    std::vector<uint8_t> sequence;

    void reset()
    {
        coefficients.clear();
        phases.clear();
        steps.clear();
        bits = 0;
        sequence.clear();
    }
};

// Rounds one coefficient vector to fixed point with `bits` fraction bits after normalising it to
// unit gain, so that the result sums to exactly 2^bits. A vector that is empty or sums to about
// zero gives zeros. Throws CicSignal 5 when a coefficient exceeds 2^maxBits.
std::vector<int32_t> quantizeFilterCoefficients(const std::vector<double>& coefficients, uint32_t bits,
                                                uint32_t maxBits);

// Quantises coefficient vector k of the source for every entry k of its phases.
void quantizeFilterVectors(uint32_t bits, uint32_t maxBits, const FilterT<double>& source,
                           std::vector<std::vector<int32_t>>& destination);

// The integer bank of a double bank: phases, steps and sequence copied, coefficients quantised.
void quantizeFilterBank(uint32_t bits, uint32_t maxBits, const FilterT<double>& source, FilterT<int32_t>& destination);

// The bank that leaves a signal unchanged: count vectors of taps zeros with 1 at taps / 2, and
// steps {1.0}. Phases, bits and sequence keep their values.
void initUnityFilterT(uint32_t count, uint32_t taps, FilterT<double>& bank);

} // namespace camera_image_core
