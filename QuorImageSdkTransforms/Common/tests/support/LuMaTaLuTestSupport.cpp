/*
 * Builds debayered-clip descriptors, LuMaTaLu parameters and frames as metadata, mostly by
 * assembling XML text with the TestClips helpers and parsing it. A DebayeredClip holds the values,
 * and debayeredDescriptor turns them into an uncompressed picture track descriptor that has a
 * colour space and a texture element chosen by the clip's generation.
 */
#include "LuMaTaLuTestSupport.h"

#include "CicTestMetadata.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "TestClips.h"

namespace TestSupport {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// Only the Gen3 fields are changed; the pixel format, white point, size and exposure index keep
// the struct defaults.
DebayeredClip gen3DebayeredClip()
{
    DebayeredClip clip;
    clip.model = "ImageProcessingGen3";
    clip.dataSet = "P4M1-MXND";
    clip.primaries = "RUGA4";
    clip.transferCurve = "Telu4";
    // Gen3 debayered codes are on the log curve: its largest code, not a 16-bit linear value.
    clip.maxSampleValue = 5118;
    return clip;
}

SharedPtr<IMetaElement> debayeredDescriptor(const DebayeredClip& clip)
{
    // Any model other than the exact Gen3 text counts as Gen2 here and gets a textureGen1 element
    // with sharpness and detail both "0".
    const bool gen3 = clip.model == "ImageProcessingGen3";
    std::string members = xmlProperty("pixelFormat", clip.pixelFormat) +
                          xmlProperty("storedWidth", std::to_string(clip.width)) +
                          xmlProperty("storedHeight", std::to_string(clip.height));
    // Unset optional values are left out of the XML. The default maxSampleValue of 65503 is
    // written, but exposureIndex appears only when a test sets it.
    if (clip.maxSampleValue) {
        members += xmlProperty("maxSampleValue", std::to_string(*clip.maxSampleValue));
    }
    if (clip.exposureIndex) {
        members += xmlProperty("exposureIndex", std::to_string(*clip.exposureIndex));
    }
    members +=
        xmlProperty("colorimetricDataSetIdentifier", clip.dataSet) + xmlProperty("imageProcessingModel", clip.model) +
        element("colorSpace", xmlProperty("primaries", clip.primaries) + xmlProperty("whitePoint", clip.whitePoint) +
                                  xmlProperty("transferCurve", clip.transferCurve)) +
        (gen3 ? textureGen2() : textureGen1("0", "0"));
    // The members are wrapped in the descriptor tag and then parsed, so a malformed member string
    // shows up here.
    return readMetadataXml(element("uncompressedPictureTrackDescriptor", members));
}

SharedPtr<IMetaElement> luMaTaLuParameters()
{
    return QuorImageSdk::Metadata::createMetaElement(QuorImageSdkTransforms::Common::luMaTaLuParametersTag());
}

// The ND filter index is always "0", and the numbers are written as decimal text.
SharedPtr<IMetaElement> debayeredFrame(uint32_t exposureIndex, uint32_t temperature, const std::string& tint)
{
    return readMetadataXml(frame("0", std::to_string(exposureIndex), std::to_string(temperature), tint));
}

} // namespace TestSupport
