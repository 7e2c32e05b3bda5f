/*
 * Builds the UserDeadPixel test inputs: a picture descriptor from a DeadPixelPicture, and
 * parameters whose user pixel mask holds one coordinate sub-element for each given position. The
 * geometry fields are signed 32-bit values, while mask coordinates are unsigned.
 */
#pragma once

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <cstdint>
#include <utility>
#include <vector>

// Descriptors and masks of the UserDeadPixel tests.

namespace TestSupport {

// The geometry a UserDeadPixel descriptor gives: the buffer, the display rectangle in it, and
// where stored coordinates lie in the buffer.
struct DeadPixelPicture {
    const char* format = "bayer/grbg/ushort";
    int32_t storedWidth = 200;
    int32_t storedHeight = 200;
    int32_t displayX = 0;
    int32_t displayY = 0;
    int32_t displayWidth = 200;
    int32_t displayHeight = 200;
    // Sampled offsets are the only sampled values set; the descriptor has no sampled width or
    // height.
    int32_t sampledX = 0;
    int32_t sampledY = 0;
};

// Each field is copied as a signed 32-bit property, and no check is made that the display
// rectangle fits inside the stored size.
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> deadPixelDescriptor(const DeadPixelPicture& p)
{
    namespace Meta = QuorImageSdk::Metadata;
    auto descriptor = Meta::createMetaElement(Meta::metaTagUncompressedPictureTrackDescriptor());
    descriptor->setPropertyAs(Meta::metaKeyPixelFormat(), p.format);
    descriptor->setPropertyAs(Meta::metaKeyStoredWidth(), p.storedWidth);
    descriptor->setPropertyAs(Meta::metaKeyStoredHeight(), p.storedHeight);
    descriptor->setPropertyAs(Meta::metaKeyDisplayXOffset(), p.displayX);
    descriptor->setPropertyAs(Meta::metaKeyDisplayYOffset(), p.displayY);
    descriptor->setPropertyAs(Meta::metaKeyDisplayWidth(), p.displayWidth);
    descriptor->setPropertyAs(Meta::metaKeyDisplayHeight(), p.displayHeight);
    descriptor->setPropertyAs(Meta::metaKeySampledXOffset(), p.sampledX);
    descriptor->setPropertyAs(Meta::metaKeySampledYOffset(), p.sampledY);
    return descriptor;
}

// UserDeadPixel parameters whose mask marks the stored positions (xPos, yPos).
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
deadPixelParameters(const std::vector<std::pair<uint32_t, uint32_t>>& positions)
{
    namespace Common = QuorImageSdkTransforms::Common;
    // The mask sub-element is always added, so an empty positions list gives a mask with no
    // pixels.
    auto parameters = QuorImageSdk::Metadata::createMetaElement(Common::userDeadPixelParametersTag());
    QuorImageSdk::Metadata::IMetaElement* mask = parameters->addSubElement(Common::userDeadPixelKeyUserPixelMask());
    // addSubElement is called once for each pair, so duplicate positions are not merged here.
    for (const auto& [x, y] : positions) {
        QuorImageSdk::Metadata::IMetaElement* pixel = mask->addSubElement(Common::decoderKeyPixelCoordinate());
        pixel->setPropertyAs(Common::metaKeyXPos(), x);
        pixel->setPropertyAs(Common::metaKeyYPos(), y);
    }
    return parameters;
}

} // namespace TestSupport
