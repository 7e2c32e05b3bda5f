/*
 * Maps an adaptive filter's effect and channel to one of two constant cutoff tables, both built on
 * the 0.8 ratio offset. The returned pointer refers to a namespace-scope table that lives for the
 * whole program.
 */
#include "auraCalc/cicAuraCutoffTables.h"

#include "cicFilterSelection.h"
#include "data/AuraCutoffTables.inc"
#include "error/cicExceptions.h"

namespace camera_image_core::aura_calc {

namespace {

// The tables are cubics in b = ratio - 0.8: their last coefficient is the cutoff at ratio 0.8.
constexpr double kTableRatioOffset = 0.8;

const AuraCutoffTable kTextureCutoffs{CutoffTables::kTexture, kTableRatioOffset};
const AuraCutoffTable kSmoothLumaCutoffs{CutoffTables::kSmoothLuma, kTableRatioOffset};

} // namespace

const AuraCutoffTable* selectCutoffTable(int effect, int channel)
{
    if (effect == FilterEffectTexture && (channel == ColorSpaceChannelLuma || channel == ColorSpaceChannelChroma)) {
        return &kTextureCutoffs;
    }
    if (effect == FilterEffectSmooth && channel == ColorSpaceChannelLuma) {
        return &kSmoothLumaCutoffs;
    }
    // Smooth chroma is a known pair that has no table, so it returns null rather than throwing.
    if (effect == FilterEffectSmooth && channel == ColorSpaceChannelChroma) {
        return nullptr;
    }
    throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown type");
}

} // namespace camera_image_core::aura_calc
