#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace camera_image_core::aura_calc {

// The prototype filters of a computation: filter i is designed for the cutoff
// optimizedFrequencies[i] (ascending) and comes in two sharpness variants that the sharpening
// setting blends.
struct AuraFilterbank {
    uint32_t numberOfFilters = 0;
    uint32_t numberOfTaps = 0;
    std::vector<std::vector<double>> sharpness0;
    std::vector<std::vector<double>> sharpness1;
    std::vector<double> optimizedFrequencies;

    void clear();
};

// Fills the bank from flat arrays holding the filters one after another. Arrays shorter than
// filters x taps (frequencies shorter than filters) raise std::out_of_range.
void loadFilterbank(AuraFilterbank& bank, uint32_t numberOfFilters, uint32_t numberOfTaps,
                    std::span<const double> sharpness0, std::span<const double> sharpness1,
                    std::span<const double> optimizedFrequencies);

// A cutoff curve per detail step of 0.01: row r holds (t0, t1, t2, t3) of
// cutoff = t0 b^3 + t1 b^2 + t2 b + t3 with b = ratio - offset.
struct AuraCutoffTable {
    static constexpr size_t kRowCount = 51;
    std::array<double, 4 * kRowCount> coefficients;
    double offset;
};

// Approximates M/N (input/output) by h/i with a denominator i of at most maxPhaseNumber, never
// above the exact ratio; the smallest denominator wins among equal errors. A budget below the
// exact denominator can leave M at 0 when no h/i with h >= 1 is closer.
void approximateRatio(uint32_t maxPhaseNumber, uint32_t& m, uint32_t& n);

// The cutoff of the table's row for the detail (row round(100 detail), row 50 from 0.5 on) at the
// ratio, which is first lowered to the table's offset; clamped to [0.2, 0.8].
double cutoffFromTable(const AuraCutoffTable& table, double detail, double& ratio);

// ((detail - 0.5) 2 detailGain + 1) ratio, the ratio first lowered to 0.8; clamped to [0.2, 0.8].
double cutoffFromDetail(double detail, double detailGain, double& ratio);

// The prototype kernel for the cutoff: the bank's filters around the cutoff interpolated
// linearly in frequency, their two sharpness variants blended by sharpening, in reverse tap
// order. More taps than the bank's filters have raise std::out_of_range.
std::vector<double> interpolateKernel(const AuraFilterbank& bank, uint32_t taps, double sharpening, double cutoff);

} // namespace camera_image_core::aura_calc
