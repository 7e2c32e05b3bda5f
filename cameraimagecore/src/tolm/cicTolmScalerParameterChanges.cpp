/*
 * Each apply method returns false for a code it does not handle and true once it has handled one.
 * For a handled code it first gathers the target calculators, then sets the value, and only
 * afterwards marks nodes. Preview codes reach the TFT calculator or a monitor pair through
 * previewScalerCalculators or getPreviewScalerCalculator. Main codes reach the four AFA sets
 * through mainScalerSets, and which of nodes 32 and 33 is marked depends on the axis the code
 * touches.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

#include <cstdint>

// The parameter changes that reach the scaler calculators: the preview scalers of the monitor
// branches (nodes 38, 39 and 40 of a branch) and the four sets of the main AFA scaler (nodes 32
// horizontal and 33 vertical). A calculator's own refusal of a value reaches the caller as its
// CicSignal, before any node is marked.

namespace camera_image_core {

namespace {

constexpr unsigned kSingleScalerCode = 38;
constexpr unsigned kHorizontalScalerCode = 39;
constexpr unsigned kVerticalScalerCode = 40;
constexpr unsigned kMainHorizontalNode = 32;
constexpr unsigned kMainVerticalNode = 33;

// The value cut to an integer, as the calculators take it.
uint32_t truncated(double value)
{
    // Goes through int64_t so that a negative value becomes its modulo-2^32 unsigned form instead
    // of an undefined double-to-unsigned conversion: 1.9 gives 1, and -1.0 gives 4294967295.
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

} // namespace

// Returns the single calculator for the TFT, or the horizontal, vertical pair for a monitor
// branch. A branch outside the first four positions, or one whose pair is not fully built, throws
// CicSignal.
std::vector<aura_calc::AuraCalculatorLinear*> TolmImageCore::previewScalerCalculators(unsigned branch) const
{
    if (branch == MonitorBranchTft && m_tftCalculator) {
        return {m_tftCalculator.get()};
    }
    const int index = monitorBranchIndex(branch);
    // EVF A, EVF B, MON A and MON B come first in kMonitorBranches, as their calculator pairs.
    if (index >= 0 && index < 4) {
        const auto& horizontal = m_previewCalculators[2 * static_cast<size_t>(index)];
        const auto& vertical = m_previewCalculators[2 * static_cast<size_t>(index) + 1];
        if (horizontal && vertical) {
            return {horizontal.get(), vertical.get()};
        }
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown or unsupported branchId!");
}

bool TolmImageCore::applyPreviewScalerParameter(unsigned code, unsigned branch, double value)
{
    // previewScalerCalculators runs before any setter, so an unknown branch throws with nothing
    // changed.
    const auto forEachCalculator = [&](auto apply) {
        for (aura_calc::AuraCalculatorLinear* calculator : previewScalerCalculators(branch)) {
            apply(*calculator);
        }
    };
    switch (code) {
    case 8001:
        forEachCalculator([value](aura_calc::AuraCalculatorLinear& c) { c.setSharpening(value); });
        break;
    case 8002:
        forEachCalculator([value](aura_calc::AuraCalculatorLinear& c) { c.setDetail(value); });
        break;
    case 8005:
        // Tap and phase counts are cut toward zero through int, so 5.7 becomes 5.
        forEachCalculator([value](aura_calc::AuraCalculatorLinear& c) {
            c.setNumberOfTaps(static_cast<uint32_t>(static_cast<int>(value)));
        });
        break;
    case 8006:
        forEachCalculator([value](aura_calc::AuraCalculatorLinear& c) {
            c.setMaxPhaseNumber(static_cast<uint32_t>(static_cast<int>(value)));
        });
        break;
    case 8007:
        forEachCalculator(
            [value](aura_calc::AuraCalculatorLinear& c) { c.setParallelFpgaCores(static_cast<int32_t>(value)); });
        // Returns here, so a core-count change marks no node, unlike the other shared settings.
        return true;
    case 8003:
    case 8004:
    case 8008:
    case 8009:
    case 8010:
    case 8011: {
        // Example: 8003 and 8004 map to 38, 8008 and 8009 to 39, and 8010 and 8011 to 40.
        const unsigned scalerCode = code <= 8004   ? kSingleScalerCode
                                    : code <= 8009 ? kHorizontalScalerCode
                                                   : kVerticalScalerCode;
        // Only one calculator changes. For a monitor branch, code 39 selects the horizontal
        // calculator and 38 or 40 the vertical one; for the TFT branch it is the TFT calculator
        // whatever the code. Only that scaler node is marked.
        aura_calc::AuraCalculatorLinear& calculator = getPreviewScalerCalculator(branch | scalerCode);
        // 8003, 8008 and 8010 set the input scale factor, 8004, 8009 and 8011 the output one.
        const bool input = code == 8003 || code == 8008 || code == 8010;
        if (input) {
            calculator.setInputScaleFactor(truncated(value));
        } else {
            calculator.setOutputScaleFactor(truncated(value));
        }
        markNodeChanged(branch | scalerCode);
        return true;
    }
    default:
        return false;
    }
    // Reached for 8001, 8002, 8005 and 8006. These change every calculator of the branch, so all
    // three scaler nodes are marked.
    markNodeChanged(branch | kSingleScalerCode);
    markNodeChanged(branch | kVerticalScalerCode);
    markNodeChanged(branch | kHorizontalScalerCode);
    return true;
}

std::array<aura_calc::AuraCalculatorAdaptiveSet*, 4> TolmImageCore::mainScalerSets() const
{
    // If any of the four sets is missing, this throws ErrorCodeDataMissing, so main-scaler codes
    // fail before any set is touched.
    if (!m_afaHorizontalLuma || !m_afaHorizontalChroma || !m_afaVerticalLuma || !m_afaVerticalChroma) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The main scaler calculators were not built");
    }
    return {m_afaHorizontalLuma.get(), m_afaHorizontalChroma.get(), m_afaVerticalLuma.get(), m_afaVerticalChroma.get()};
}

bool TolmImageCore::applyMainScalerParameter(unsigned code, double value)
{
    // Codes inside the range that have no case, namely 9017 and 9018, still call mainScalerSets
    // and so can throw before reaching the default's false.
    if (code < 9001 || code > 9022) {
        return false;
    }
    using Set = aura_calc::AuraCalculatorAdaptiveSet;
    const std::array<Set*, 4> sets = mainScalerSets();
    Set* const horizontalLuma = sets[0];
    Set* const horizontalChroma = sets[1];
    Set* const verticalLuma = sets[2];
    Set* const verticalChroma = sets[3];
    const auto both = [](Set* first, Set* second, auto apply) {
        apply(*first);
        apply(*second);
    };
    const auto all = [&](auto apply) {
        both(horizontalLuma, horizontalChroma, apply);
        both(verticalLuma, verticalChroma, apply);
    };
    // Selects the luma or the chroma set of both axes. Example: 9009 is not equal to 9005, so
    // texture sharpening goes to both chroma sets.
    const auto lumaOrChroma = [&](bool luma, auto apply) {
        both(luma ? horizontalLuma : horizontalChroma, luma ? verticalLuma : verticalChroma, apply);
    };
    // Per-axis cases clear the other flag, so only the changed axis's node is marked; shared
    // settings mark both 32 and 33.
    bool horizontal = true;
    bool vertical = true;
    switch (code) {
    case 9001:
        both(horizontalLuma, horizontalChroma, [value](Set& s) { s.setInputScaleFactor(truncated(value)); });
        vertical = false;
        break;
    case 9002:
        both(horizontalLuma, horizontalChroma, [value](Set& s) { s.setOutputScaleFactor(truncated(value)); });
        vertical = false;
        break;
    case 9021:
        both(verticalLuma, verticalChroma, [value](Set& s) { s.setInputScaleFactor(truncated(value)); });
        horizontal = false;
        break;
    case 9022:
        both(verticalLuma, verticalChroma, [value](Set& s) { s.setOutputScaleFactor(truncated(value)); });
        horizontal = false;
        break;
    case 9003:
        all([value](Set& s) { s.setNumberOfTaps(truncated(value)); });
        break;
    case 9004:
        all([value](Set& s) { s.setMaxPhaseNumber(truncated(value)); });
        break;
    case 9005:
    case 9009:
        lumaOrChroma(code == 9005, [value](Set& s) { s.setTextureSharpening(value); });
        break;
    case 9006:
    case 9010:
        lumaOrChroma(code == 9006, [value](Set& s) { s.setSmoothSharpening(value); });
        break;
    case 9007:
    case 9011:
        lumaOrChroma(code == 9007, [value](Set& s) { s.setTextureDetail(value); });
        break;
    case 9008:
    case 9012:
        lumaOrChroma(code == 9008, [value](Set& s) { s.setSmoothDetail(value); });
        break;
    case 9013:
    case 9015:
        lumaOrChroma(code == 9013, [value](Set& s) { s.setTextureStrength(value); });
        break;
    case 9014:
    case 9016:
        lumaOrChroma(code == 9014, [value](Set& s) { s.setSmoothingStrength(value); });
        break;
    // 9020 sets the horizontal core counts and 9019 the vertical ones; updateScalerCalculators
    // also writes these fields, as 4 and 1.
    case 9020:
        both(horizontalLuma, horizontalChroma,
             [value](Set& s) { s.setParallelFpgaCores(static_cast<int32_t>(value)); });
        vertical = false;
        break;
    case 9019:
        both(verticalLuma, verticalChroma, [value](Set& s) { s.setParallelFpgaCores(static_cast<int32_t>(value)); });
        horizontal = false;
        break;
    default:
        return false;
    }
    if (horizontal) {
        markNodeChanged(kMainHorizontalNode);
    }
    if (vertical) {
        markNodeChanged(kMainVerticalNode);
    }
    return true;
}

} // namespace camera_image_core
