#pragma once

#include <cstdint>
#include <vector>

namespace camera_image_core {

// Fixed-point conversion of the QUORCORE filter kernels for the camera's hardware.

// Rounds every value half away from zero, then moves the sum to round(target) by raising the
// entries that lost most by rounding (or lowering those that gained most), one step each in turn;
// equal fractional parts go in index order. A value or target outside 32 bits throws CicSignal 3.
std::vector<int32_t> roundPreservingSum(const std::vector<double>& values, double target);

// The row times 2^fractionBits, rounded so that the sum of the scaled taps is kept; every tap must
// fit a signed bitWidth-bit integer, else CicSignal 5. An empty row gives an empty row.
std::vector<int32_t> quantiseKernelRow(const std::vector<double>& row, uint32_t fractionBits, uint32_t bitWidth);

// Every row of kernel through quantiseKernelRow; a kernel without rows throws CicSignal 5. On a
// failure out keeps the rows converted before it.
void quantiseKernel(const std::vector<std::vector<double>>& kernel, uint32_t fractionBits, uint32_t bitWidth,
                    std::vector<std::vector<int32_t>>& out);

} // namespace camera_image_core
