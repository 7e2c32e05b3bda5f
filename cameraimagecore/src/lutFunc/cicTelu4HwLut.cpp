/*
 * Turns a Telu4 curve into the sectioned sparse LUT and fixed-point gain of a hardware log
 * encoder. The config converts each section's start to input units and its step to a power-of-two
 * exponent. The LUT constructor places one knot at every step of every section, up to
 * 2^(inputFractionBits + 21), and closes with a knot at that top minus 1. getSparseLut maps each
 * knot to the curve's scaled linear value, encodes it, and writes start codes and clamped rises.
 * Knots depend only on the config, and codes are recomputed on each call, so call getSparseLut
 * again after the curve changes.
 */
#include "lutFunc/cicTelu4HwLut.h"

#include "error/cicExceptions.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

constexpr int kSharedSectionCount = 18;
constexpr int kSharedStarts[kSharedSectionCount] = {0,    16,   32,    64,    128,   256,    512,    1024,   2048,
                                                    4096, 8192, 16384, 32768, 65536, 131072, 262144, 524288, 1048576};
// With 4 input fraction bits, step s becomes stepBits s + 2. Section 1 (256 to 512 units, step 4)
// gets 64 knots, section 0 gets 1, and sections 6 to 16 get 32 each. The last section gets 1 knot,
// for 994 segment knots in total.
constexpr int kSharedSteps[kSharedSectionCount] = {6, 0, 0, 0, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 22};
// That is 262143, the largest gain getGain returns.
constexpr int kMaximumGain = 0x3ffff;
// The encoder's table holds 994 segments; the last one starts at the full-scale code.
constexpr int kFullTableKnotCount = 995;

} // namespace

// The shared encoder uses 4 input fraction bits, 2 output fraction bits and 6 width bits, so rises
// are capped at 63.
const Telu4HwLutConfig telu4HwLutConfig(4, 2, 6, kSharedSectionCount, kSharedStarts, kSharedSteps);

Telu4HwLutConfig::Telu4HwLutConfig(int inputFractionBits, int outputFractionBits, int widthBits, int sectionCount,
                                   const int* startTable, const int* stepTable)
    : inputFractionBits(inputFractionBits)
    , outputFractionBits(outputFractionBits)
    , widthBits(widthBits)
    , sectionCount(sectionCount)
{
    // The check comes before the loop because the fixed arrays hold only kMaximumSections entries.
    // A negative count skips the loop, and the LUT constructor treats it as 0.
    if (sectionCount > kMaximumSections) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Number of sections exceeds maximum allowed value");
    }
    const double inputScale = std::exp2(inputFractionBits);
    for (int i = 0; i < sectionCount; ++i) {
        // With 4 fraction bits, a start of 16 whole units becomes 256 input units.
        sectionStart[i] = static_cast<int32_t>(inputScale * startTable[i]);
        // A step of 0 at 4 fraction bits gives stepBits 2, which is one knot every 4 input units.
        stepBits[i] = inputFractionBits + stepTable[i] - 2;
        // A step below one input unit would have no knots to step through.
        if (stepBits[i] < 0) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Section step below one input unit");
        }
    }
}

Telu4HwLut::Telu4HwLut(const Telu4HwLutConfig& config, const Telu4* curve)
    : m_config(config)
    , m_curve(curve)
    , m_inputScale(std::exp2(config.inputFractionBits))
    , m_topBits(config.inputFractionBits + 21)
{
    // The top of the input range is 2^(f + 21), which is 2^25 = 33554432 for the shared config.
    const int sections = std::max(m_config.sectionCount, 0);
    const double top = std::exp2(m_topBits);
    m_sectionWidth.resize(sections);
    m_stepSize.resize(sections);
    m_stepCount.resize(sections);
    // The count starts at 1 to leave room for the closing knot added after the sections.
    int knotCount = 1;
    for (int i = 0; i < sections; ++i) {
        // The last section runs up to the top of the range.
        const int32_t next = i + 1 < sections ? m_config.sectionStart[i + 1] : static_cast<int32_t>(top);
        m_sectionWidth[i] = next - m_config.sectionStart[i];
        m_stepSize[i] = static_cast<int32_t>(std::exp2(m_config.stepBits[i]));
        // This is integer division, so any part of a width that is not a whole step gets no knot.
        // Each step is at least 1, because the config rejects negative stepBits.
        m_stepCount[i] = m_sectionWidth[i] / m_stepSize[i];
        knotCount += m_stepCount[i];
    }
    m_knotCount = knotCount;
    m_knots.reserve(knotCount);
    for (int i = 0; i < sections; ++i) {
        for (int32_t step = 0; step < m_stepCount[i]; ++step) {
            m_knots.push_back(m_config.sectionStart[i] + static_cast<double>(step) * m_stepSize[i]);
        }
    }
    // The closing knot is top minus 1 (33554431 for the shared config), so the last segment ends
    // inside the input range.
    m_knots.push_back(static_cast<int32_t>(top - 1.0));
    // These are sized here and filled by getSparseLut.
    m_encoded.assign(knotCount, 0.0);
    m_codes.assign(knotCount, 0);
}

double Telu4HwLut::toScaledLinear(double input) const
{
    // Input units are converted to whole units, the black offset 64 is removed, and the result is
    // scaled by 262128 / 260991 before the curve's offset is added. For example, input 1024 (64
    // units) gives the code offset, which encodes to the toe.
    return (input / m_inputScale - kInputOffset) * kInputGain + m_curve->getParams().codeOffset;
}

void Telu4HwLut::getSparseLut(int codeBits, int32_t* widths, int32_t* positions)
{
    // For example, codeBits 10 gives codes 0 to 1023.
    const int maxCode = static_cast<int>(std::exp2(codeBits) - 1.0);
    const int maxWidth = static_cast<int>(std::exp2(m_config.widthBits) - 1.0);
    const double outputScale = std::exp2(m_config.outputFractionBits);
    for (int k = 0; k < m_knotCount; ++k) {
        const double s = m_curve->encodeScaled(toScaledLinear(m_knots[k])) * maxCode;
        // The clamp is needed because encodeScaled can return codes below 0 for values under its
        // floor. A half code is then added before the value is scaled to output fraction bits.
        m_encoded[k] = (s < 0.0 ? 0.0 : s) + 0.5;
        // With 2 output fraction bits, a code of 100.5 becomes 402.
        m_codes[k] = static_cast<int32_t>(std::round(outputScale * m_encoded[k]));
    }
    // Segment k runs from knot k to knot k + 1, so positions and widths each need knot count minus
    // 1 entries.
    for (int k = 0; k + 1 < m_knotCount; ++k) {
        positions[k] = m_codes[k];
        widths[k] = std::min(m_codes[k + 1] - m_codes[k], maxWidth);
    }
    // Only the full 995-knot table gets this override. Its last segment is pinned to start at the
    // top code with no rise, replacing the computed values.
    if (m_knotCount == kFullTableKnotCount) {
        positions[kFullTableKnotCount - 2] = static_cast<int32_t>(std::round(outputScale * maxCode));
        widths[kFullTableKnotCount - 2] = 0;
    }
}

int Telu4HwLut::getGain() const
{
    // Adding 0.5 before truncating rounds to 15 fraction bits, so a gain of 1 gives 32768. The cap
    // of 262143 is reached just below a gain of 8.
    const double gain = std::exp2(kGainFractionBits) * m_curve->getEffectiveGain() + 0.5;
    return gain < kMaximumGain ? static_cast<int>(gain) : kMaximumGain;
}

} // namespace camera_image_core
