#pragma once

#include "auraCalc/cicAuraCalculatorCommon.h"

#include <cstdint>

namespace camera_image_core {

inline constexpr uint32_t kMonitorPreviewScalerTaps = 5;
inline constexpr int32_t kMonitorPreviewScalerCores = 4;
inline constexpr uint32_t kTftPreviewScalerTaps = 4;
inline constexpr int32_t kTftPreviewScalerCores = 1;

// The start-up settings of a preview-scaler calculator: scale factors 1/1, the tap count,
// 16 phases, sharpening and detail 0.5, the number of parallel FPGA cores.
void configurePreviewScalerCalculator(aura_calc::AuraCalculatorCommon& calculator, uint32_t taps, int32_t cores);

} // namespace camera_image_core
