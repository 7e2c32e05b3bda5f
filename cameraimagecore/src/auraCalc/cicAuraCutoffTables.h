#pragma once

#include "auraCalc/cicAuraFilterDesign.h"

namespace camera_image_core::aura_calc {

// The cutoff table of an adaptive filter's (FilterEffect, ColorSpaceChannel) pair: texture luma
// and texture chroma share one, smooth luma has its own, smooth chroma none (null: its cutoff
// follows the detail formula). Another pair: CicSignal 3.
const AuraCutoffTable* selectCutoffTable(int effect, int channel);

} // namespace camera_image_core::aura_calc
