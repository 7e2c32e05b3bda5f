#pragma once

#include "lutFunc/cicTelu4.h"

#include <cstdint>
#include <span>
#include <vector>

namespace camera_image_core {

// The input sections of a hardware log encoder: section i starts at sectionStart[i] (in input
// units with inputFractionBits fraction bits) and is sampled every 2^stepBits[i] units.
struct Telu4HwLutConfig {
    static constexpr int kMaximumSections = 18;

    // startTable and stepTable are in whole input units and in bits above 2 fraction bits; both
    // need sectionCount entries. CicSignal 3 for more than kMaximumSections sections or a step
    // below one input unit.
    Telu4HwLutConfig(int inputFractionBits, int outputFractionBits, int widthBits, int sectionCount,
                     const int* startTable, const int* stepTable);

    int32_t inputFractionBits;
    int32_t outputFractionBits;
    int32_t widthBits;
    int32_t sectionCount;
    int32_t sectionStart[kMaximumSections] = {};
    int32_t stepBits[kMaximumSections] = {};
};

// The configuration of the camera's log encoder (its name is part of the library's interface).
extern const Telu4HwLutConfig telu4HwLutConfig; // NOLINT(readability-identifier-naming)

// The Telu4 curve as the sectioned sparse LUT and fixed-point gain of a hardware log encoder. The
// knot positions follow from the configuration alone; the codes follow the curve's current
// exposure index and camera type. The curve is not owned.
class Telu4HwLut {
public:
    Telu4HwLut(const Telu4HwLutConfig& config, const Telu4* curve);

    int getKnotCount() const { return m_knotCount; }
    int getSegmentCount() const { return m_knotCount - 1; }
    // Knot positions in input units.
    std::span<const double> getKnots() const { return m_knots; }
    // Fills getSegmentCount() entries of widths and positions: segment k starts at the output
    // code positions[k] (with outputFractionBits fraction bits) and rises by widths[k], at most
    // 2^widthBits - 1. The code range is 2^codeBits - 1.
    void getSparseLut(int codeBits, int32_t* widths, int32_t* positions);
    // Input units to the curve's scaled linear value.
    double toScaledLinear(double input) const;
    // The curve's effective gain with 15 fraction bits, at most 0x3ffff.
    int getGain() const;

private:
    static constexpr double kInputOffset = 64.0;
    static constexpr double kInputGain = 262128.0 / 260991.0;
    static constexpr int kGainFractionBits = 15;

    Telu4HwLutConfig m_config;
    const Telu4* m_curve;
    double m_inputScale;
    double m_topBits;
    int32_t m_knotCount = 0;
    std::vector<double> m_knots;
    std::vector<double> m_encoded;
    std::vector<int32_t> m_sectionWidth;
    std::vector<int32_t> m_stepSize;
    std::vector<int32_t> m_stepCount;
    std::vector<int32_t> m_codes;
};

} // namespace camera_image_core
