// The parameter elements a host gives the road's transforms, built with the public metadata
// interface.
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <cstdint>
#include <functional>

namespace Road {

using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;

// What the stages after ImageInput ask of it, from their factories' default parameters: the
// overscans add up, the alignments take the largest.
struct InputRequirements {
    uint32_t horizontalOverscan = 0;
    uint32_t verticalOverscan = 0;
    uint32_t widthAlignment = 1;
    uint32_t heightAlignment = 1;
};
InputRequirements readInputRequirements();

MetaElementPtr imageInputParameters(const InputRequirements& requirements);
// A copy of a clip's descriptor for ImageInput, its clipStartFrameNumber (which AfaScaler reads)
// and maxSampleValue (which PrepDebayer, Debayer and LuMaTaLu read) from 0 to 4294967295 held as
// unsigned 32-bit numbers, as the transforms read them.
MetaElementPtr imageInputDescriptor(const QuorImageSdk::Metadata::IMetaElement& descriptor);
// UserDeadPixel parameters holding a copy of a "userPixelMask" element, its positions (xPos,
// yPos) from 0 to 4294967295 held as unsigned 32-bit numbers, as the transform reads them.
MetaElementPtr userDeadPixelParameters(const QuorImageSdk::Metadata::IMetaElement& pixelMask);
// AfaScaler parameters holding the output size alone: without "applyVFlip" and "applyHFlop" the
// scaler mirrors nothing, so the road leaves a descriptor's "flip" and "flop" unapplied.
MetaElementPtr afaScalerParameters(uint32_t outputWidth, uint32_t outputHeight);
MetaElementPtr bufferConversionParameters(const char* targetPixelFormat);

// LuMa3d parameters with one curve as the three 1D LUTs (65536 entries for Telu3, 75367 for
// Telu4, entry i read at the value i / 65535) and, for meshPoints above 0, an identity cube. The
// tables are computed in the default floating-point environment (round-to-nearest), as the SDK
// computes its own, so that a host that rounds otherwise develops the same picture.
MetaElementPtr luMa3dParameters(bool telu4, const std::function<float(float)>& curve, uint32_t meshPoints);

// A monotone S-curve on [0, 1] for viewing a log signal: it keeps 0, 0.5 and 1 and raises the
// contrast of the mid-tones.
float viewingCurve(float value);

} // namespace Road
