/*
 * Creates and looks up TolmImageCore's preview-scaler calculators. There is one
 * AuraCalculatorLinear for the TFT and a horizontal/vertical pair for each of EVF A, EVF B, MON A
 * and MON B, stored in m_previewCalculators at index 2·position and 2·position+1. Until
 * createPreviewScalerCalculators has run, getPreviewScalerCalculator finds null slots and throws
 * CicSignal.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"
#include "tolm/cicTolmPreviewScalers.h"

namespace camera_image_core {

namespace {

// Constructor flag: 0 for every monitor calculator, 1 for the TFT calculator.
constexpr uint8_t kMonitorModeFlag = 0;
constexpr uint8_t kTftModeFlag = 1;
constexpr unsigned kHorizontalPreviewScalerCode = 39;

} // namespace

void TolmImageCore::createPreviewScalerCalculators()
{
    // Every slot is replaced, so calling this again discards the earlier calculators and their
    // settings.
    for (auto& calculator : m_previewCalculators) {
        calculator = std::make_shared<aura_calc::AuraCalculatorLinear>(kMonitorModeFlag);
    }
    m_tftCalculator = std::make_shared<aura_calc::AuraCalculatorLinear>(kTftModeFlag);
    for (const auto& calculator : m_previewCalculators) {
        initMonitorPreviewScalerCalculator(*calculator);
    }
    initPreviewScalerCalculator(*m_tftCalculator);
}

void TolmImageCore::initPreviewScalerCalculator(aura_calc::AuraCalculatorLinear& calculator)
{
    configurePreviewScalerCalculator(calculator, kTftPreviewScalerTaps, kTftPreviewScalerCores);
}

void TolmImageCore::initMonitorPreviewScalerCalculator(aura_calc::AuraCalculatorLinear& calculator)
{
    configurePreviewScalerCalculator(calculator, kMonitorPreviewScalerTaps, kMonitorPreviewScalerCores);
}

// Runs the base update first and then sets the main AFA core counts to 4 horizontal and 1
// vertical, overriding whatever the base wrote. These match the defaults of parameters 9020 and
// 9019.
void TolmImageCore::updateScalerCalculators()
{
    Quor3CameraImageCore::updateScalerCalculators();
    m_afaHorizontalLuma->setParallelFpgaCores(4);
    m_afaHorizontalChroma->setParallelFpgaCores(4);
    m_afaVerticalLuma->setParallelFpgaCores(1);
    m_afaVerticalChroma->setParallelFpgaCores(1);
}

aura_calc::AuraCalculatorLinear& TolmImageCore::getPreviewScalerCalculator(unsigned nodeId) const
{
    const unsigned branch = nodeId & kTolmBranchMask;
    const unsigned code = nodeId & kTolmCodeMask;
    aura_calc::AuraCalculatorLinear* calculator = nullptr;
    if (branch == MonitorBranchTft) {
        calculator = m_tftCalculator.get();
    } else {
        static_assert(kMonitorBranches[0] == MonitorBranchEvfA && kMonitorBranches[1] == MonitorBranchEvfB &&
                      kMonitorBranches[2] == MonitorBranchMonA && kMonitorBranches[3] == MonitorBranchMonB);
        const int index = monitorBranchIndex(branch);
        if (index >= 0 && index < 4) {
            // Only code 39 selects the horizontal calculator; 38, 40 and any other code select the
            // vertical one. Example: MON A at position 2 gives element 4 for code 39 and element 5
            // for code 40.
            const size_t vertical = code == kHorizontalPreviewScalerCode ? 0 : 1;
            calculator = m_previewCalculators[2 * static_cast<size_t>(index) + vertical].get();
        }
    }
    if (calculator == nullptr) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown Filter Instance");
    }
    return *calculator;
}

} // namespace camera_image_core
