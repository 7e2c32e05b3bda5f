/*
 * Builds metadata trees for tests through the public element interface. Each make function creates
 * a root with createMetaElement, sets its properties with setPropertyAs, and adds sub elements
 * through helpers such as setGeometry, addTextureGen1, addTextureGen2, addColorSpace and addLut3d,
 * which change the parent they are given. makeBlob, makeFloats and makeUInt16s build Blob,
 * FloatArray and UInt16Array values from a byte list or from a count. Nothing is kept between
 * calls, so each call returns a new tree held by its SharedPtr.
 */
#include "MetadataTestTrees.h"

#include "QuorImageSdk/Metadata/MetaElement.h"

namespace TestSupport {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata;

namespace {

// The sampled area covers the whole stored 4096 by 2160 area, and the display window lies inside
// it, since 48 + 4000 = 4048 and 80 + 2000 = 2080. The u suffixes make every value an unsigned
// int.
void setGeometry(IMetaElement& element)
{
    element.setPropertyAs("storedWidth", 4096u);
    element.setPropertyAs("storedHeight", 2160u);
    element.setPropertyAs("sampledWidth", 4096u);
    element.setPropertyAs("sampledHeight", 2160u);
    element.setPropertyAs("sampledXOffset", 0u);
    element.setPropertyAs("sampledYOffset", 0u);
    element.setPropertyAs("displayWidth", 4000u);
    element.setPropertyAs("displayHeight", 2000u);
    element.setPropertyAs("displayXOffset", 48u);
    element.setPropertyAs("displayYOffset", 80u);
}

// Each blob is three bytes and its first byte is its index. Blobs therefore differ from one
// another only while count is 256 or less, because index 256 wraps to 0.
Types::BlobArray makeBlobs(size_t count)
{
    Types::BlobArray blobs;
    for (size_t i = 0; i < count; ++i) {
        blobs.push_back(makeBlob({static_cast<uint8_t>(i), 0xab, 0xcd}));
    }
    return blobs;
}

// Adds the sub element with a boolean, a mode string and three floats, one of them negative.
void addTextureGen1(IMetaElement& parent)
{
    IMetaElement& texture = *parent.addSubElement("textureGen1");
    texture.setPropertyAs("temporalProcessingApplied", false);
    texture.setPropertyAs("noiseReductionMode", "SARN-1");
    texture.setPropertyAs("noiseReductionStrength", 2.5f);
    texture.setPropertyAs("imageSharpness", 12.25f);
    texture.setPropertyAs("imageDetail", -1.5f);
}

void addTextureGen2(IMetaElement& parent)
{
    IMetaElement& texture = *parent.addSubElement("textureGen2");
    texture.setPropertyAs("temporalProcessingApplied", true);
    texture.setPropertyAs("textureData", makeBlob({0x01, 0x02, 0xfe, 0xff}));
}

} // namespace

Types::Blob makeBlob(const std::vector<uint8_t>& bytes)
{
    return Types::Blob(bytes.data(), bytes.size());
}

Types::FloatArray makeFloats(size_t count, float value)
{
    // The vector only supplies count copies of value to the constructor that takes a pointer and a
    // size. A count of 0 gives an empty array.
    const std::vector<float> values(count, value);
    return Types::FloatArray(values.data(), values.size());
}

Types::UInt16Array makeUInt16s(size_t count, uint16_t first)
{
    // Values run first, first + 1 and so on, and the cast wraps them modulo 65536, so first 65535
    // with count 2 gives 65535, 0.
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = static_cast<uint16_t>(first + i);
    }
    return Types::UInt16Array(values.data(), values.size());
}

IMetaElement& addColorSpace(IMetaElement& parent, const char* tag, const char* primaries, const char* whitePoint,
                            const char* transferCurve)
{
    // Returns the new element so that callers can add more to it. The defaults for the three
    // strings are in the header.
    IMetaElement& colorSpace = *parent.addSubElement(tag);
    colorSpace.setPropertyAs("primaries", primaries);
    colorSpace.setPropertyAs("whitePoint", whitePoint);
    colorSpace.setPropertyAs("transferCurve", transferCurve);
    return colorSpace;
}

SharedPtr<IMetaElement> makeRawPictureTrackDescriptor(bool textureGen1)
{
    SharedPtr<IMetaElement> root = createMetaElement("quorRawPictureTrackDescriptor");
    root->setPropertyAs("pictureEssenceCoding", "QUORRAW Picture Coding 13bit");
    root->setPropertyAs("colorFilterArrayLayout", "rggb");
    setGeometry(*root);
    root->setPropertyAs("clipStartFrameNumber", 86400u);
    // The casts make flip and flop unsigned char values rather than int.
    root->setPropertyAs("flip", static_cast<unsigned char>(0));
    root->setPropertyAs("flop", static_cast<unsigned char>(1));
    root->setPropertyAs("exposureIndex", 800u);
    root->setPropertyAs("maxSampleValue", 8191u);
    root->setPropertyAs("sensorName", "PIRL IV 4:3");
    root->setPropertyAs("colorimetricDataSetIdentifier", "P4M1-MXND");
    root->setPropertyAs("unitCalibrationData", makeBlob({0xde, 0xad, 0xbe, 0xef}));
    // The flag chooses both the processing model string and the texture sub element: textureGen1
    // goes with ImageProcessingGen2, and textureGen2 with ImageProcessingGen3.
    root->setPropertyAs("imageProcessingModel", textureGen1 ? "ImageProcessingGen2" : "ImageProcessingGen3");
    root->setPropertyAs("minimumRequiredImageProcessingVersion", "5.4.1");
    root->setPropertyAs("bitPackingType", "Unpacked LSB 16bit");
    if (textureGen1) {
        addTextureGen1(*root);
    } else {
        addTextureGen2(*root);
    }
    // The filter map and the data sets have the same count here, 4, and the same count in the core
    // descriptor, 2.
    root->setPropertyAs("tbccForwardFilterMap", makeUInt16s(4, 0));
    root->setPropertyAs("tbccForwardDataSets", makeBlobs(4));
    root->setPropertyAs("imageProcessingModelParametersDataArray", makeBlobs(2));
    addColorSpace(*root, "colorSpace");
    return root;
}

SharedPtr<IMetaElement> makeRawFrameCaptureSet()
{
    SharedPtr<IMetaElement> root = createMetaElement("quorRawFrameCaptureSet");
    root->setPropertyAs("exposureIndex", 800u);
    root->setPropertyAs("ndFilterIndex", 0u);
    root->setPropertyAs("colorTemperature", 5600u);
    root->setPropertyAs("whiteBalanceTint", -0.75f);
    return root;
}

SharedPtr<IMetaElement> makeCorePictureTrackDescriptor()
{
    SharedPtr<IMetaElement> root = createMetaElement("quorCorePictureTrackDescriptor");
    setGeometry(*root);
    root->setPropertyAs("baseImageStoredWidth", 1024u);
    root->setPropertyAs("baseImageStoredHeight", 540u);
    root->setPropertyAs("baseImageSampledXOffset", 0u);
    root->setPropertyAs("baseImageSampledYOffset", 0u);
    root->setPropertyAs("baseImageSampledWidth", 1024u);
    root->setPropertyAs("baseImageSampledHeight", 540u);
    root->setPropertyAs("clipStartFrameNumber", 0u);
    root->setPropertyAs("sensorName", "PIRL III");
    root->setPropertyAs("imageProcessingModel", "ImageProcessingGen3");
    addTextureGen2(*root);
    root->setPropertyAs("tbccForwardFilterMap", makeUInt16s(2, 0));
    root->setPropertyAs("tbccForwardDataSets", makeBlobs(2));
    root->setPropertyAs("imageProcessingModelParametersDataArray", makeBlobs(1));
    addColorSpace(*root, "colorSpace");
    return root;
}

SharedPtr<IMetaElement> makeCoreFrameCaptureSet(bool withInternal)
{
    SharedPtr<IMetaElement> root = createMetaElement("quorCoreFrameCaptureSet");
    if (withInternal) {
        // The internal sub element is added only when withInternal is set, and it is added before
        // the properties.
        IMetaElement& internal = *root->addSubElement("internal");
        internal.setPropertyAs("ditherFrameOffset", 3u);
        internal.setPropertyAs("ditherLineOffsetSeed", 17u);
        internal.setPropertyAs("ditherSigma", 0.5f);
        internal.setPropertyAs("ditherSaturation", 0.25f);
    }
    root->setPropertyAs("exposureIndex", 400u);
    root->setPropertyAs("ndFilterIndex", 2u);
    root->setPropertyAs("colorTemperature", 3200u);
    root->setPropertyAs("whiteBalanceTint", 16.0f);
    return root;
}

SharedPtr<IMetaElement> makeMinimalUncompressedPictureTrackDescriptor()
{
    SharedPtr<IMetaElement> root = createMetaElement("uncompressedPictureTrackDescriptor");
    root->setPropertyAs("pixelFormat", "rgba/float/interleaved");
    setGeometry(*root);
    root->setPropertyAs("clipStartFrameNumber", 0u);
    // Explicit primaries, white point and transfer curve replace the header's defaults.
    addColorSpace(*root, "colorSpace", "Rec.709", "D65", "BT.1886");
    return root;
}

IMetaElement& addLut3d(IMetaElement& parent)
{
    IMetaElement& lut = *parent.addSubElement("lut3d");
    lut.setPropertyAs("meshPoints", 17u);
    lut.setPropertyAs("scalingFactor", 1u);
    // Three values per mesh point give 3 * 17 * 17 * 17 = 14739 values, numbered 0 to 14738 with
    // no wrap.
    lut.setPropertyAs("data", makeUInt16s(3 * 17 * 17 * 17, 0));
    return lut;
}

SharedPtr<IMetaElement> makeLookDescriptor(const std::vector<std::string>& operators)
{
    SharedPtr<IMetaElement> root = createMetaElement("lookDescriptor");
    IMetaElement& list = *root->addSubElement("operatorList");
    // Operators are added in the order given, and repeats are added again. An empty list leaves
    // operatorList with no sub elements.
    for (const std::string& name : operators) {
        if (name == "lut3d") {
            addLut3d(list);
        } else if (name == "cdl") {
            IMetaElement& cdl = *list.addSubElement("cdl");
            IMetaElement& sop = *cdl.addSubElement("SOPNode");
            sop.setPropertyAs("Slope", makeFloats(3, 1.0f));
            sop.setPropertyAs("Offset", makeFloats(3, 0.0f));
            sop.setPropertyAs("Power", makeFloats(3, 1.0f));
            cdl.addSubElement("SatNode")->setPropertyAs("Saturation", 1.0f);
        } else {
            // Any other name becomes an empty sub element with that tag.
            list.addSubElement(name.c_str());
        }
    }
    // The source color space takes the header's defaults, and the target takes the same explicit
    // values as the uncompressed descriptor.
    addColorSpace(*root, "sourceColorSpace");
    addColorSpace(*root, "targetColorSpace", "Rec.709", "D65", "BT.1886");
    return root;
}

} // namespace TestSupport
