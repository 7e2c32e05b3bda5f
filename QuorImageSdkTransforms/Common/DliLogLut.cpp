#include "QuorImageSdkTransforms/Common/DliLogLut.h"

#include <cmath>
#include <cstddef>

namespace QuorImageSdkTransforms::Common {

namespace {

constexpr double kDecades = 2.302171192164145;         // log10(1 + 10^-2.3) + 2.3
constexpr double kOffset = 2.3;                        // decades below 1 of code 0
constexpr double kBlack = 0.005011872336272725;        // 10^-2.3
constexpr double kCodeStep = 0.0002442002442002442;    // 1/4095
constexpr double kLinearStep = 1.5259021896696422e-05; // 1/65535

constexpr std::size_t kLogCodeCount = 4096;
constexpr std::size_t kLinearCount = 65536;

// std::round rounds halves away from zero; the value is stored in 16 bits.
uint16_t roundToTableEntry(double value)
{
    return static_cast<uint16_t>(static_cast<int>(std::round(value)));
}

} // namespace

// Both tables advance x by an accumulated step (not recomputed from the index) and end when x
// passes 1. The index bound also stops them at the end of the table, so rounding in the
// accumulated x can never write past it.
void makeDliLogToLinearLut(std::vector<uint16_t>& table)
{
    table.resize(kLogCodeCount);
    double x = 0.0;
    for (std::size_t i = 0; i < table.size() && x <= 1.0; ++i) {
        table[i] = roundToTableEntry((std::pow(10.0, kDecades * x - kOffset) - kBlack) * 65535.0);
        x += kCodeStep;
    }
}

void makeLinearToDliLogLut(std::vector<uint16_t>& table)
{
    table.resize(kLinearCount);
    double x = 0.0;
    for (std::size_t i = 0; i < table.size() && x <= 1.0; ++i) {
        table[i] = roundToTableEntry((std::log10(kBlack + x) + kOffset) / kDecades * 4095.0);
        x += kLinearStep;
    }
}

} // namespace QuorImageSdkTransforms::Common
