#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputConfig.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common::ImageInput {

// The descriptor of what an ImageInput render produces: an "uncompressedPictureTrackDescriptor"
// cloned from the input's, with the output's stored, sampled and display rectangles (the sampled
// offset is where the input's stored origin lies in the output), the crop offset, a
// "maxSampleValue" from the coding when the input has none, and the 16-bit pixel format of the
// colour filter array layout. Throws ResultCodeInvalidValue "Unknown ColorFilterArrayLayout '<value>'." for a
// layout it does not know.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
createImageInputOutputDescriptor(const ImageInputConfig& config);

// The metadata of a rendered frame: a clone of frameMetadata tagged "uncompressedFrameCaptureSet"
// with "pitch" (unsigned 32-bit). ResultCodeInvalidValue for a pitch that does not fit 32 bits.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
createFrameCaptureSet(const QuorImageSdk::Metadata::IMetaElement& frameMetadata, uint64_t pitch);

} // namespace QuorImageSdkTransforms::Common::ImageInput
