#pragma once

#include <cstdint>
#include <vector>

namespace camera_image_core::aura_calc {

// A prototype filter bank built into the library: the flat sharpness sets (numberOfFilters x
// numberOfTaps doubles each, filter after filter), the ascending optimised frequencies and the
// bank's name (empty for the sensor banks).
struct HardcodedFilterbank {
    uint32_t numberOfFilters = 0;
    uint32_t numberOfTaps = 0;
    const double* sharpness0 = nullptr;
    const double* sharpness1 = nullptr;
    const double* optimizedFrequencies = nullptr;
    const char* name = "";
    uint16_t nameLength = 0;
};

// The built-in bank of a sensor (2 Pirl3, 3 Pirl4) and tap count; the bank variant chooses
// between the 6-tap banks. Anything without a bank is CicSignal 3.
HardcodedFilterbank selectHardcodedFilterbank(uint32_t sensor, uint32_t taps, int32_t bankVariant);

// Every reduced fraction n/q with 1 <= n <= q <= maxPhaseNumber in ascending order, one row
// {n/q rounded to six decimals, q, n} each, for the phase budgets 8, 16, 32, 64, 128 and 256
// (another: CicSignal 3); with the row count and the smallest ratio the scalers support.
void selectRatioMatrix(uint32_t maxPhaseNumber, double& minimumRatio, int& rowCount,
                       std::vector<std::vector<double>>& rows);

} // namespace camera_image_core::aura_calc
