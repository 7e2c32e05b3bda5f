// The stages of the development road, appended in order to a DevelopmentRoad:
// ImageInput -> UserDeadPixel -> Denoise -> PrepDebayer (the RAW stages), then Debayer ->
// LuMaTaLu -> AfaScaler -> BufferScaler -> LuMa3d -> BufferConversion (the picture stages).
#pragma once

#include "ClipFolder.h"
#include "DevelopmentRoad.h"

#include <cstdint>
#include <functional>

namespace Road {

struct RawStageOptions {
    // Frames the Denoise stream will see; 0: a stream without an end (its last position INT64_MAX).
    uint64_t frames = 1;
    // Whether the road corrects the clip's user-marked pixels.
    bool deadPixels = true;
};

struct PictureStageOptions {
    // AfaScaler output size; 0 keeps the display size. The road asks the scaler for no mirroring:
    // the descriptor's flip and flop are left unapplied.
    uint32_t outputWidth = 0;
    uint32_t outputHeight = 0;
    // LuMa3d's 1D LUTs (the same curve for the three channels) and, when above 0, the points of
    // an identity cube.
    std::function<float(float)> curve = [](float value) { return value; };
    uint32_t cubePoints = 0;
    // BufferConversion's target.
    const char* targetPixelFormat = "rgb/ushort/interleaved";
};

// Each of the three below fails with a Result, a shortage of memory with Result::outOfMemory().
// ImageInput takes the clip's descriptor and the overscan and alignment the later stages ask.
void addRawStages(DevelopmentRoad& road, const Clip& clip, const RawStageOptions& options);
// Throws the Result with which ImageInput, given what addRawStages gives it, refuses a frame of
// `descriptor` (one too small for the overscan bands it mirrors around the picture, say), before the
// frame is read. Without ImageInput in the loaded module it does nothing: the road cannot be built
// at all, and says why.
void checkRawInput(const MetaElementPtr& descriptor);
void addPictureStages(DevelopmentRoad& road, const PictureStageOptions& options);

// The "transferCurve" of a descriptor's colour space; empty when it has none.
std::string transferCurveOf(const QuorImageSdk::Metadata::IMetaElement& descriptor);

} // namespace Road
