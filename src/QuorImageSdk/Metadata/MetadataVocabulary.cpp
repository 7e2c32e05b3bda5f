/*
 * Gives each vocabulary accessor its text. Each function takes no arguments, keeps no state and
 * returns a string literal, so the text lives in static storage for the whole process, needs no
 * allocation, and can be read even while other files are still being statically initialized. The
 * accessors share nothing and may be called in any order, and changing a text here changes what
 * every caller of that accessor sees.
 */
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"

namespace QuorImageSdk::Metadata {

// Tags and the keys below are used as element and property names. Each text is ASCII letters and
// digits beginning with a lowercase letter, with no space or colon, so each meets the XML writer's
// rules for names, which refuse non-XML names and names with a colon.
const char* metaTagQuorCorePictureTrackDescriptor()
{
    // Returning a literal instead of a std::string costs nothing per call, and the pointer stays
    // valid after the caller's scope ends. Callers must not write through it, because modifying a
    // string literal is undefined behaviour.
    return "quorCorePictureTrackDescriptor";
}
const char* metaTagQuorCoreFrameCaptureSet()
{
    return "quorCoreFrameCaptureSet";
}
const char* metaTagQuorRawPictureTrackDescriptor()
{
    return "quorRawPictureTrackDescriptor";
}
const char* metaTagQuorRawFrameCaptureSet()
{
    return "quorRawFrameCaptureSet";
}
const char* metaTagUncompressedPictureTrackDescriptor()
{
    return "uncompressedPictureTrackDescriptor";
}
const char* metaTagUncompressedFrameCaptureSet()
{
    return "uncompressedFrameCaptureSet";
}
const char* metaTagColorSpace()
{
    return "colorSpace";
}
const char* metaTagTextureGen1()
{
    return "textureGen1";
}
const char* metaTagTextureGen2()
{
    return "textureGen2";
}
const char* metaTagInternal()
{
    return "internal";
}

// Keys follow the same pattern as tags, letters and digits only. A new key holding a space or a
// colon would be refused as a name when its element is written as metadata XML.
const char* metaKeyPictureEssenceCoding()
{
    return "pictureEssenceCoding";
}
const char* metaKeyColorFilterArrayLayout()
{
    return "colorFilterArrayLayout";
}
const char* metaKeyPixelFormat()
{
    return "pixelFormat";
}
const char* metaKeyPitch()
{
    return "pitch";
}
const char* metaKeyStoredWidth()
{
    return "storedWidth";
}
const char* metaKeyStoredHeight()
{
    return "storedHeight";
}
const char* metaKeySampledXOffset()
{
    return "sampledXOffset";
}
const char* metaKeySampledYOffset()
{
    return "sampledYOffset";
}
const char* metaKeySampledWidth()
{
    return "sampledWidth";
}
const char* metaKeySampledHeight()
{
    return "sampledHeight";
}
const char* metaKeyDisplayXOffset()
{
    return "displayXOffset";
}
const char* metaKeyDisplayYOffset()
{
    return "displayYOffset";
}
const char* metaKeyDisplayWidth()
{
    return "displayWidth";
}
const char* metaKeyDisplayHeight()
{
    return "displayHeight";
}
const char* metaKeyClipStartFrameNumber()
{
    return "clipStartFrameNumber";
}
const char* metaKeyFlip()
{
    return "flip";
}
const char* metaKeyFlop()
{
    return "flop";
}
const char* metaKeyColorTemperature()
{
    return "colorTemperature";
}
const char* metaKeyWhiteBalanceTint()
{
    return "whiteBalanceTint";
}
const char* metaKeyColorimetricDataSetIdentifier()
{
    return "colorimetricDataSetIdentifier";
}
const char* metaKeyUnitCalibrationData()
{
    return "unitCalibrationData";
}
const char* metaKeyExposureIndex()
{
    return "exposureIndex";
}
const char* metaKeyImageProcessingModel()
{
    return "imageProcessingModel";
}
const char* metaKeyMinimumRequiredImageProcessingVersion()
{
    return "minimumRequiredImageProcessingVersion";
}
const char* metaKeyTbccForwardFilterMap()
{
    return "tbccForwardFilterMap";
}
const char* metaKeyTbccForwardDataSets()
{
    return "tbccForwardDataSets";
}
const char* metaKeyImageProcessingModelParametersDataArray()
{
    return "imageProcessingModelParametersDataArray";
}
const char* metaKeyNdFilterIndex()
{
    return "ndFilterIndex";
}
const char* metaKeyBitPackingType()
{
    return "bitPackingType";
}
const char* metaKeyMaxSampleValue()
{
    return "maxSampleValue";
}
const char* metaKeySensorName()
{
    return "sensorName";
}
const char* metaKeyTemporalProcessingApplied()
{
    return "temporalProcessingApplied";
}
const char* metaKeyNoiseReductionMode()
{
    return "noiseReductionMode";
}
const char* metaKeyNoiseReductionStrength()
{
    return "noiseReductionStrength";
}
const char* metaKeyImageSharpness()
{
    return "imageSharpness";
}
const char* metaKeyImageDetail()
{
    return "imageDetail";
}
const char* metaKeyTextureData()
{
    return "textureData";
}
const char* metaKeyPrimaries()
{
    return "primaries";
}
const char* metaKeyWhitePoint()
{
    return "whitePoint";
}
const char* metaKeyTransferCurve()
{
    return "transferCurve";
}
const char* metaKeyVideoRenderingVersion()
{
    return "videoRenderingVersion";
}
const char* metaKeyBaseImageStoredWidth()
{
    return "baseImageStoredWidth";
}
const char* metaKeyBaseImageStoredHeight()
{
    return "baseImageStoredHeight";
}
const char* metaKeyBaseImageSampledXOffset()
{
    return "baseImageSampledXOffset";
}
const char* metaKeyBaseImageSampledYOffset()
{
    return "baseImageSampledYOffset";
}
const char* metaKeyBaseImageSampledWidth()
{
    return "baseImageSampledWidth";
}
const char* metaKeyBaseImageSampledHeight()
{
    return "baseImageSampledHeight";
}
const char* metaKeyProxyMode()
{
    return "proxyMode";
}
const char* metaKeyDitherFrameOffset()
{
    return "ditherFrameOffset";
}
const char* metaKeyDitherLineOffsetSeed()
{
    return "ditherLineOffsetSeed";
}
const char* metaKeyDitherSigma()
{
    return "ditherSigma";
}
const char* metaKeyDitherSaturation()
{
    return "ditherSaturation";
}
const char* metaKeyDetailScale()
{
    return "detailScale";
}
const char* metaKeyDetailOffset()
{
    return "detailOffset";
}
const char* metaKeyCropOffsetX()
{
    return "cropOffsetX";
}
const char* metaKeyCropOffsetY()
{
    return "cropOffsetY";
}

// The "12bit reverse" text begins with the whole "12bit" text. A prefix test for "QUORRAW Picture
// Coding 12bit" would therefore match both values, and only a whole-text comparison tells them
// apart.
const char* metaValueEssenceCodingQuorRaw12bit()
{
    return "QUORRAW Picture Coding 12bit";
}
const char* metaValueEssenceCodingQuorRaw12bitReverse()
{
    return "QUORRAW Picture Coding 12bit reverse";
}
const char* metaValueEssenceCodingQuorRaw13bit()
{
    return "QUORRAW Picture Coding 13bit";
}

// These values hold spaces and digits, which are allowed because they are property texts, not
// names. All of them are printable ASCII, so none trips the writer's check for characters XML
// cannot carry.
const char* metaValueBitPackingPacked()
{
    return "Packed";
}
const char* metaValueBitPackingUnpackedLsb16bit()
{
    return "Unpacked LSB 16bit";
}

// Each pixel format is made of slash-separated segments. The four bayer formats carry a
// colorFilterArrayLayout value as their middle segment: for example, "bayer/rggb/ushort" holds
// "rggb", the text of metaValueCfaLayoutRggb.
const char* metaValuePixelFormatMonochromeUshort()
{
    return "monochrome/ushort";
}
const char* metaValuePixelFormatMonochromeFloat()
{
    return "monochrome/float";
}
const char* metaValuePixelFormatBayerGrbgUshort()
{
    return "bayer/grbg/ushort";
}
const char* metaValuePixelFormatBayerGbrgUshort()
{
    return "bayer/gbrg/ushort";
}
const char* metaValuePixelFormatBayerBggrUshort()
{
    return "bayer/bggr/ushort";
}
const char* metaValuePixelFormatBayerRggbUshort()
{
    return "bayer/rggb/ushort";
}
const char* metaValuePixelFormatRgbaUshortInterleaved()
{
    return "rgba/ushort/interleaved";
}
const char* metaValuePixelFormatRgbaFloatInterleaved()
{
    return "rgba/float/interleaved";
}
const char* metaValuePixelFormatRgbUshortInterleaved()
{
    return "rgb/ushort/interleaved";
}
const char* metaValuePixelFormatRgbFloatInterleaved()
{
    return "rgb/float/interleaved";
}
const char* metaValuePixelFormatAycbcrUshortInterleaved()
{
    return "aycbcr/ushort/interleaved";
}

// This "none" and the one returned by metaValueProxyModeNone are separate literals with equal
// text. Whether they share one address is left to the compiler, so only a content comparison gives
// the same answer on every build.
const char* metaValueCfaLayoutNone()
{
    return "none";
}
const char* metaValueCfaLayoutGrbg()
{
    return "grbg";
}
const char* metaValueCfaLayoutGbrg()
{
    return "gbrg";
}
const char* metaValueCfaLayoutBggr()
{
    return "bggr";
}
const char* metaValueCfaLayoutRggb()
{
    return "rggb";
}

// Each -MXND value extends the text of the value before it; for example, "P3M2-MXND" is "P3M2"
// plus five bytes. A prefix match would confuse each pair, and P3W has no -MXND partner here.
const char* metaValueColorimetricDataSetP3M2()
{
    return "P3M2";
}
const char* metaValueColorimetricDataSetP3M2Mxnd()
{
    return "P3M2-MXND";
}
const char* metaValueColorimetricDataSetP3M3()
{
    return "P3M3";
}
const char* metaValueColorimetricDataSetP3M3Mxnd()
{
    return "P3M3-MXND";
}
const char* metaValueColorimetricDataSetP2W()
{
    return "P2W";
}
const char* metaValueColorimetricDataSetP2WMxnd()
{
    return "P2W-MXND";
}
const char* metaValueColorimetricDataSetP3W()
{
    return "P3W";
}
const char* metaValueColorimetricDataSetP4M1()
{
    return "P4M1";
}
const char* metaValueColorimetricDataSetP4M1Mxnd()
{
    return "P4M1-MXND";
}
const char* metaValueColorimetricDataSetCameraSpecific()
{
    return "cameraSpecific";
}

// The three generations differ only in their last character, so a comparison that stops before the
// end of the text cannot tell them apart.
const char* metaValueImageProcessingGen1()
{
    return "ImageProcessingGen1";
}
const char* metaValueImageProcessingGen2()
{
    return "ImageProcessingGen2";
}
const char* metaValueImageProcessingGen3()
{
    return "ImageProcessingGen3";
}

const char* metaValueNoiseReductionOff()
{
    return "off";
}
const char* metaValueNoiseReductionSarn1()
{
    return "SARN-1";
}

const char* metaValuePrimariesRec709()
{
    return "Rec.709";
}
const char* metaValuePrimariesP3()
{
    return "P3";
}
const char* metaValuePrimariesRec2020()
{
    return "Rec.2020";
}
const char* metaValuePrimariesAp0()
{
    return "AP0";
}
const char* metaValuePrimariesRuga3()
{
    return "RUGA3";
}
const char* metaValuePrimariesRuga4()
{
    return "RUGA4";
}

const char* metaValueWhitePointD60()
{
    return "D60";
}
const char* metaValueWhitePointDci()
{
    return "DCI";
}
const char* metaValueWhitePointD65()
{
    return "D65";
}

const char* metaValueTransferCurveBt1886()
{
    return "BT.1886";
}
// "DCI" is also the text of metaValueWhitePointDci. A stored "DCI" alone does not say whether it
// is a white point or a transfer curve; the key it sits under decides that.
const char* metaValueTransferCurveDci()
{
    return "DCI";
}
const char* metaValueTransferCurvePq()
{
    return "PQ";
}
const char* metaValueTransferCurveHlg()
{
    return "HLG";
}
const char* metaValueTransferCurveTelu3()
{
    return "Telu3";
}
const char* metaValueTransferCurveTelu4()
{
    return "Telu4";
}
const char* metaValueTransferCurveLinear()
{
    return "linear";
}

// "none" here matches the text of metaValueCfaLayoutNone. Reading it as a proxy mode is only
// correct when the property's key is proxyMode.
const char* metaValueProxyModeNone()
{
    return "none";
}
const char* metaValueProxyModeFullBase()
{
    return "fullBase";
}
const char* metaValueProxyModeHalfBase()
{
    return "halfBase";
}
const char* metaValueProxyModeQuarterBase()
{
    return "quarterBase";
}

// "PIRL III" is a prefix of both of the next two sensor names. A check such as "starts with PIRL
// III" would accept all three values, while whole-text matching accepts only this one.
const char* metaValueSensorNamePirl3()
{
    return "PIRL III";
}
const char* metaValueSensorNamePirl3P3W()
{
    return "PIRL III P3W";
}
const char* metaValueSensorNamePirl3P2W()
{
    return "PIRL III P2W";
}
// The colon in "4:3" is allowed, because the XML writer refuses colons only in element and
// property names, not in property texts. The text reads back unchanged as a String value.
const char* metaValueSensorNamePirl4FourThree()
{
    return "PIRL IV 4:3";
}

} // namespace QuorImageSdk::Metadata
