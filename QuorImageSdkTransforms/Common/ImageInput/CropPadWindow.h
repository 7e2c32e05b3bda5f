#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common::ImageInput {

// The stored rectangle an ImageInput render reads (first and end column, first and end row; the
// ends are exclusive) and the mirrored bands it adds on each side.
struct CropPadWindow {
    int32_t cropX0 = 0;
    int32_t cropX1 = 0;
    int32_t cropY0 = 0;
    int32_t cropY1 = 0;
    int32_t padLeft = 0;
    int32_t padRight = 0;
    int32_t padTop = 0;
    int32_t padBottom = 0;

    // The output size of the unbinned render.
    uint32_t width() const { return static_cast<uint32_t>(padLeft + padRight + cropX1 - cropX0); }
    uint32_t height() const { return static_cast<uint32_t>(padTop + padBottom + cropY1 - cropY0); }

    friend bool operator==(const CropPadWindow&, const CropPadWindow&) = default;
};

// The display rectangle of a descriptor inside its sampled rectangle, with the parameters'
// display overrides applied (an override that is absent or not an unsigned 32-bit value counts as
// absent). Missing or mistyped descriptor properties are thrown as ResultCodeUnknownError.
struct DisplayWindow {
    uint32_t xOffset = 0;
    uint32_t yOffset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};
DisplayWindow readDisplayWindow(const QuorImageSdk::Metadata::IMetaElement& metadata,
                                const QuorImageSdk::Metadata::IMetaElement& parameters);

// The window that covers the display rectangle widened by the overscan parameters, cut on whole
// packed groups of 8 columns and on row pairs and extended to the alignment parameters; the bands
// cover the overscan that the stored frame lacks. With forBinning the crop covers the display
// rectangle alone and the bands are the overscan parameters themselves. Failures are thrown as
// Result: ResultCodeUnknownError for a missing or mistyped value, ResultCodeInvalidValue for an
// alignment of 0, an odd column position and a window beyond 32 bits, ResultCodeInvalidState for
// a display rectangle outside the sampled one.
CropPadWindow computeCropPadWindow(const QuorImageSdk::Metadata::IMetaElement& metadata,
                                   const QuorImageSdk::Metadata::IMetaElement& parameters, bool forBinning);

} // namespace QuorImageSdkTransforms::Common::ImageInput
