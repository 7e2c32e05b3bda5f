#pragma once

#include <cstdint>
#include <vector>

namespace QuorImageSdkTransforms::Common {

// Conversion tables between the 12-bit logarithmic code and 16-bit linear values. The code spans
// K = log10(1 + 10^-2.3) + 2.3 decades: code 0 is linear 0 (10^-2.3 before the black offset is
// removed) and code 4095 is linear 65535.

// Resizes `table` to 4096 entries and fills it with the linear value (0..65535) of each code.
void makeDliLogToLinearLut(std::vector<uint16_t>& table);

// Resizes `table` to 65536 entries and fills it with the code (0..4095) of each linear value.
void makeLinearToDliLogLut(std::vector<uint16_t>& table);

} // namespace QuorImageSdkTransforms::Common
