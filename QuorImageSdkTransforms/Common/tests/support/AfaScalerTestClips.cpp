/*
 * Builds AfaScaler test inputs as metadata trees. afaPictureMembers writes the XML members of a
 * developed picture as plain text. Each afaGen*Picture wraps that text in a clip of its generation
 * and reads it with readMetadataXml, which fails the test when the document does not read.
 * afaParameters starts from the factory's default AfaScaler parameters and overrides only the
 * output sizes it is given.
 */
#include "AfaScalerTestClips.h"

#include "CicTestMetadata.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "TestClips.h"

namespace TestSupport {

std::string afaPictureMembers(const AfaGeometry& geometry, const std::string& pixelFormat, const std::string& curve,
                              const std::string& extra)
{
    // Turns the int32_t geometry fields into decimal text for xmlProperty.
    const auto number = [](int32_t value) { return std::to_string(value); };
    // The sampled window is always the stored size at offset 0,0, so only the display window
    // varies between pictures. Extra is appended inside the same members, after
    // clipStartFrameNumber.
    std::string members =
        xmlProperty("pixelFormat", pixelFormat) + xmlProperty("storedWidth", number(geometry.storedWidth)) +
        xmlProperty("storedHeight", number(geometry.storedHeight)) + xmlProperty("sampledXOffset", "0") +
        xmlProperty("sampledYOffset", "0") + xmlProperty("sampledWidth", number(geometry.storedWidth)) +
        xmlProperty("sampledHeight", number(geometry.storedHeight)) +
        xmlProperty("displayXOffset", number(geometry.displayXOffset)) +
        xmlProperty("displayYOffset", number(geometry.displayYOffset)) +
        xmlProperty("displayWidth", number(geometry.displayWidth)) +
        xmlProperty("displayHeight", number(geometry.displayHeight)) + xmlProperty("clipStartFrameNumber", "17") +
        extra;
    // An empty curve drops the whole colorSpace element, primaries and white point included, so
    // the members end with extra.
    if (!curve.empty()) {
        members += element("colorSpace", xmlProperty("primaries", "RUGA4") + xmlProperty("whitePoint", "D65") +
                                             xmlProperty("transferCurve", curve));
    }
    return members;
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaGen3Picture(const std::string& members)
{
    return readMetadataXml(gen3Clip(p4m1Mxnd(members)));
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaGen2Picture(const std::string& members)
{
    return readMetadataXml(gen2Clip(members));
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaGen1Picture(const std::string& members)
{
    // Members sit between imageProcessingModel and the textureGen1, inside the same descriptor
    // that gen1Clip builds without them.
    return readMetadataXml(
        element("quorRawPictureTrackDescriptor",
                xmlProperty("colorimetricDataSetIdentifier", "P4M1") + xmlProperty("sensorName", "PIRL III") +
                    xmlProperty("imageProcessingModel", "ImageProcessingGen1") + members + textureGen1("0", "0")));
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaParameters(int32_t outputWidth, int32_t outputHeight)
{
    using namespace QuorImageSdkTransforms::Common;
    auto parameters = makeDefaultParameters(transformTraits(TransformKind::AfaScaler));
    // A negative size, as the default -1, keeps the factory's default value, while 0 is still
    // written.
    if (outputWidth >= 0) {
        parameters->setPropertyAs(afaScalerKeyOutputDisplayWidth(), outputWidth);
    }
    if (outputHeight >= 0) {
        parameters->setPropertyAs(afaScalerKeyOutputDisplayHeight(), outputHeight);
    }
    return parameters;
}

} // namespace TestSupport
