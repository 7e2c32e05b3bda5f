/*
 * Puts a preview-scaler calculator into its start-up state. TolmImageCore passes 4 taps and 1 core
 * for the TFT and 5 taps and 4 cores for each monitor calculator.
 */
#include "tolm/cicTolmPreviewScalers.h"

namespace camera_image_core {

void configurePreviewScalerCalculator(aura_calc::AuraCalculatorCommon& calculator, uint32_t taps, int32_t cores)
{
    calculator.setInputScaleFactor(1);
    calculator.setOutputScaleFactor(1);
    calculator.setNumberOfTaps(taps);
    calculator.setMaxPhaseNumber(16);
    calculator.setSharpening(0.5);
    calculator.setDetail(0.5);
    calculator.setParallelFpgaCores(cores);
}

} // namespace camera_image_core
