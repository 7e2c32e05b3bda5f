// RAW picture track descriptors and ImageInput parameters for the tests of the ImageInput
// configuration and renderer.
#pragma once

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <cstdint>
#include <string>

namespace TestSupport {

// A stored frame of width x height whose sampled rectangle is the whole frame and whose display
// rectangle is displayWidth x displayHeight at (displayX, displayY); 12-bit, "rggb".
struct RawPicture {
    uint32_t width = 4000;
    uint32_t height = 3000;
    uint32_t displayX = 0;
    uint32_t displayY = 0;
    uint32_t displayWidth = 4000;
    uint32_t displayHeight = 3000;
    std::string coding = QuorImageSdk::Metadata::metaValueEssenceCodingQuorRaw12bit();
    std::string layout = "rggb";
};

inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> rawPictureDescriptor(const RawPicture& picture)
{
    namespace Meta = QuorImageSdk::Metadata;
    auto descriptor = Meta::createMetaElement(Meta::metaTagQuorRawPictureTrackDescriptor());
    descriptor->setPropertyAs(Meta::metaKeyPictureEssenceCoding(), picture.coding.c_str());
    descriptor->setPropertyAs(Meta::metaKeyColorFilterArrayLayout(), picture.layout.c_str());
    descriptor->setPropertyAs(Meta::metaKeyStoredWidth(), picture.width);
    descriptor->setPropertyAs(Meta::metaKeyStoredHeight(), picture.height);
    descriptor->setPropertyAs(Meta::metaKeySampledXOffset(), uint32_t{0});
    descriptor->setPropertyAs(Meta::metaKeySampledYOffset(), uint32_t{0});
    descriptor->setPropertyAs(Meta::metaKeySampledWidth(), picture.width);
    descriptor->setPropertyAs(Meta::metaKeySampledHeight(), picture.height);
    descriptor->setPropertyAs(Meta::metaKeyDisplayXOffset(), picture.displayX);
    descriptor->setPropertyAs(Meta::metaKeyDisplayYOffset(), picture.displayY);
    descriptor->setPropertyAs(Meta::metaKeyDisplayWidth(), picture.displayWidth);
    descriptor->setPropertyAs(Meta::metaKeyDisplayHeight(), picture.displayHeight);
    return descriptor;
}

// ImageInput parameters with the given overscans and alignments (as unsigned 32-bit values).
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
imageInputParameters(uint32_t horizontalOverscan = 0, uint32_t verticalOverscan = 0, uint32_t widthAlignment = 1,
                     uint32_t heightAlignment = 1)
{
    namespace Common = QuorImageSdkTransforms::Common;
    auto parameters = QuorImageSdk::Metadata::createMetaElement(Common::imageInputParametersTag());
    parameters->setPropertyAs(Common::imageInputKeyHorizontalOverscan(), horizontalOverscan);
    parameters->setPropertyAs(Common::imageInputKeyVerticalOverscan(), verticalOverscan);
    parameters->setPropertyAs(Common::imageInputKeyStoredWidthAlignment(), widthAlignment);
    parameters->setPropertyAs(Common::imageInputKeyStoredHeightAlignment(), heightAlignment);
    return parameters;
}

// The parameters with binning by size switched on.
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
withBinning(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> parameters, uint16_t size, bool on = true)
{
    namespace Common = QuorImageSdkTransforms::Common;
    parameters->setPropertyAs(Common::imageInputKeyBinning(), on);
    parameters->setPropertyAs(Common::imageInputKeyBinningSize(), size);
    return parameters;
}

} // namespace TestSupport
