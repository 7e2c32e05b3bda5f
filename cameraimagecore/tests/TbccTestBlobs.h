#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

// A "TBCC" blob of 65 x 65 tables with a correct CRC: entry i has CCT ccts[i], first-table values
// base + i + row / 100 + column / 10000, second-table values their negation, and in version 2 the
// luma coefficients (i, -i, 0.5, 1).
std::vector<uint8_t> makeTbccBlob(const std::vector<uint32_t>& ccts, uint32_t version = 2, float base = 0.0f);

// Stores the CRC-32 of the payload in the header.
void updateTbccCrc(std::vector<uint8_t>& blob);

} // namespace TestSupport
