/*
 * Builds the descriptors that debayer tests feed in. debayerInput reads a clip document and
 * overwrites its pixel format, geometry and maximum sample value with those of a DebayerPicture.
 * gen1Clip supplies one such clip document.
 */
#include "DebayerTestInput.h"

#include "CicTestMetadata.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "TestClips.h"

namespace TestSupport {

using namespace QuorImageSdk::Metadata;

QuorImageSdk::SharedPtr<IMetaElement> debayerInput(const std::string& clipXml, const DebayerPicture& picture)
{
    auto descriptor = readMetadataXml(clipXml);
    descriptor->setPropertyAs(metaKeyPixelFormat(), picture.pixelFormat.c_str());
    descriptor->setPropertyAs(metaKeyStoredWidth(), picture.storedWidth);
    descriptor->setPropertyAs(metaKeyStoredHeight(), picture.storedHeight);
    // The sampled area starts at 0,0 and takes the stored size. With the defaults, the display
    // window 6,6 4084 x 2148 leaves 6 samples on every side of 4096 x 2160 (4096 - 6 - 4084 = 6).
    descriptor->setPropertyAs(metaKeySampledXOffset(), 0u);
    descriptor->setPropertyAs(metaKeySampledYOffset(), 0u);
    descriptor->setPropertyAs(metaKeySampledWidth(), picture.storedWidth);
    descriptor->setPropertyAs(metaKeySampledHeight(), picture.storedHeight);
    descriptor->setPropertyAs(metaKeyDisplayXOffset(), picture.displayXOffset);
    descriptor->setPropertyAs(metaKeyDisplayYOffset(), picture.displayYOffset);
    descriptor->setPropertyAs(metaKeyDisplayWidth(), picture.displayWidth);
    descriptor->setPropertyAs(metaKeyDisplayHeight(), picture.displayHeight);
    descriptor->setPropertyAs(metaKeyMaxSampleValue(), picture.maxSampleValue);
    return descriptor;
}

std::string gen1Clip()
{
    // The same descriptor as afaGen1Picture builds, but with no picture members before the
    // textureGen1.
    return element("quorRawPictureTrackDescriptor",
                   xmlProperty("colorimetricDataSetIdentifier", "P4M1") + xmlProperty("sensorName", "PIRL III") +
                       xmlProperty("imageProcessingModel", "ImageProcessingGen1") + textureGen1("0", "0"));
}

} // namespace TestSupport
