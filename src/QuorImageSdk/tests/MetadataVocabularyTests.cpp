#include "QuorImageSdk/Metadata/MetadataVocabulary.h"

#include <gtest/gtest.h>

namespace QuorImageSdk::Metadata {
namespace {

struct VocabularyEntry {
    const char* accessorName;
    const char* (*accessor)();
    const char* text;
};

// Every accessor with the text it must spell, transcribed from the vocabulary's definition.
const VocabularyEntry vocabulary[] = {
    // Element tags.
    {"metaTagQuorCorePictureTrackDescriptor", metaTagQuorCorePictureTrackDescriptor, "quorCorePictureTrackDescriptor"},
    {"metaTagQuorCoreFrameCaptureSet", metaTagQuorCoreFrameCaptureSet, "quorCoreFrameCaptureSet"},
    {"metaTagQuorRawPictureTrackDescriptor", metaTagQuorRawPictureTrackDescriptor, "quorRawPictureTrackDescriptor"},
    {"metaTagQuorRawFrameCaptureSet", metaTagQuorRawFrameCaptureSet, "quorRawFrameCaptureSet"},
    {"metaTagUncompressedPictureTrackDescriptor", metaTagUncompressedPictureTrackDescriptor,
     "uncompressedPictureTrackDescriptor"},
    {"metaTagUncompressedFrameCaptureSet", metaTagUncompressedFrameCaptureSet, "uncompressedFrameCaptureSet"},
    {"metaTagColorSpace", metaTagColorSpace, "colorSpace"},
    {"metaTagTextureGen1", metaTagTextureGen1, "textureGen1"},
    {"metaTagTextureGen2", metaTagTextureGen2, "textureGen2"},
    {"metaTagInternal", metaTagInternal, "internal"},
    // Property keys.
    {"metaKeyPictureEssenceCoding", metaKeyPictureEssenceCoding, "pictureEssenceCoding"},
    {"metaKeyColorFilterArrayLayout", metaKeyColorFilterArrayLayout, "colorFilterArrayLayout"},
    {"metaKeyPixelFormat", metaKeyPixelFormat, "pixelFormat"},
    {"metaKeyPitch", metaKeyPitch, "pitch"},
    {"metaKeyStoredWidth", metaKeyStoredWidth, "storedWidth"},
    {"metaKeyStoredHeight", metaKeyStoredHeight, "storedHeight"},
    {"metaKeySampledXOffset", metaKeySampledXOffset, "sampledXOffset"},
    {"metaKeySampledYOffset", metaKeySampledYOffset, "sampledYOffset"},
    {"metaKeySampledWidth", metaKeySampledWidth, "sampledWidth"},
    {"metaKeySampledHeight", metaKeySampledHeight, "sampledHeight"},
    {"metaKeyDisplayXOffset", metaKeyDisplayXOffset, "displayXOffset"},
    {"metaKeyDisplayYOffset", metaKeyDisplayYOffset, "displayYOffset"},
    {"metaKeyDisplayWidth", metaKeyDisplayWidth, "displayWidth"},
    {"metaKeyDisplayHeight", metaKeyDisplayHeight, "displayHeight"},
    {"metaKeyClipStartFrameNumber", metaKeyClipStartFrameNumber, "clipStartFrameNumber"},
    {"metaKeyFlip", metaKeyFlip, "flip"},
    {"metaKeyFlop", metaKeyFlop, "flop"},
    {"metaKeyColorTemperature", metaKeyColorTemperature, "colorTemperature"},
    {"metaKeyWhiteBalanceTint", metaKeyWhiteBalanceTint, "whiteBalanceTint"},
    {"metaKeyColorimetricDataSetIdentifier", metaKeyColorimetricDataSetIdentifier, "colorimetricDataSetIdentifier"},
    {"metaKeyUnitCalibrationData", metaKeyUnitCalibrationData, "unitCalibrationData"},
    {"metaKeyExposureIndex", metaKeyExposureIndex, "exposureIndex"},
    {"metaKeyImageProcessingModel", metaKeyImageProcessingModel, "imageProcessingModel"},
    {"metaKeyMinimumRequiredImageProcessingVersion", metaKeyMinimumRequiredImageProcessingVersion,
     "minimumRequiredImageProcessingVersion"},
    {"metaKeyTbccForwardFilterMap", metaKeyTbccForwardFilterMap, "tbccForwardFilterMap"},
    {"metaKeyTbccForwardDataSets", metaKeyTbccForwardDataSets, "tbccForwardDataSets"},
    {"metaKeyImageProcessingModelParametersDataArray", metaKeyImageProcessingModelParametersDataArray,
     "imageProcessingModelParametersDataArray"},
    {"metaKeyNdFilterIndex", metaKeyNdFilterIndex, "ndFilterIndex"},
    {"metaKeyBitPackingType", metaKeyBitPackingType, "bitPackingType"},
    {"metaKeyMaxSampleValue", metaKeyMaxSampleValue, "maxSampleValue"},
    {"metaKeySensorName", metaKeySensorName, "sensorName"},
    {"metaKeyTemporalProcessingApplied", metaKeyTemporalProcessingApplied, "temporalProcessingApplied"},
    {"metaKeyNoiseReductionMode", metaKeyNoiseReductionMode, "noiseReductionMode"},
    {"metaKeyNoiseReductionStrength", metaKeyNoiseReductionStrength, "noiseReductionStrength"},
    {"metaKeyImageSharpness", metaKeyImageSharpness, "imageSharpness"},
    {"metaKeyImageDetail", metaKeyImageDetail, "imageDetail"},
    {"metaKeyTextureData", metaKeyTextureData, "textureData"},
    {"metaKeyPrimaries", metaKeyPrimaries, "primaries"},
    {"metaKeyWhitePoint", metaKeyWhitePoint, "whitePoint"},
    {"metaKeyTransferCurve", metaKeyTransferCurve, "transferCurve"},
    {"metaKeyVideoRenderingVersion", metaKeyVideoRenderingVersion, "videoRenderingVersion"},
    {"metaKeyBaseImageStoredWidth", metaKeyBaseImageStoredWidth, "baseImageStoredWidth"},
    {"metaKeyBaseImageStoredHeight", metaKeyBaseImageStoredHeight, "baseImageStoredHeight"},
    {"metaKeyBaseImageSampledXOffset", metaKeyBaseImageSampledXOffset, "baseImageSampledXOffset"},
    {"metaKeyBaseImageSampledYOffset", metaKeyBaseImageSampledYOffset, "baseImageSampledYOffset"},
    {"metaKeyBaseImageSampledWidth", metaKeyBaseImageSampledWidth, "baseImageSampledWidth"},
    {"metaKeyBaseImageSampledHeight", metaKeyBaseImageSampledHeight, "baseImageSampledHeight"},
    {"metaKeyProxyMode", metaKeyProxyMode, "proxyMode"},
    {"metaKeyDitherFrameOffset", metaKeyDitherFrameOffset, "ditherFrameOffset"},
    {"metaKeyDitherLineOffsetSeed", metaKeyDitherLineOffsetSeed, "ditherLineOffsetSeed"},
    {"metaKeyDitherSigma", metaKeyDitherSigma, "ditherSigma"},
    {"metaKeyDitherSaturation", metaKeyDitherSaturation, "ditherSaturation"},
    {"metaKeyDetailScale", metaKeyDetailScale, "detailScale"},
    {"metaKeyDetailOffset", metaKeyDetailOffset, "detailOffset"},
    {"metaKeyCropOffsetX", metaKeyCropOffsetX, "cropOffsetX"},
    {"metaKeyCropOffsetY", metaKeyCropOffsetY, "cropOffsetY"},
    // Enumerated values.
    {"metaValueEssenceCodingQuorRaw12bit", metaValueEssenceCodingQuorRaw12bit, "QUORRAW Picture Coding 12bit"},
    {"metaValueEssenceCodingQuorRaw12bitReverse", metaValueEssenceCodingQuorRaw12bitReverse,
     "QUORRAW Picture Coding 12bit reverse"},
    {"metaValueEssenceCodingQuorRaw13bit", metaValueEssenceCodingQuorRaw13bit, "QUORRAW Picture Coding 13bit"},
    {"metaValueBitPackingPacked", metaValueBitPackingPacked, "Packed"},
    {"metaValueBitPackingUnpackedLsb16bit", metaValueBitPackingUnpackedLsb16bit, "Unpacked LSB 16bit"},
    {"metaValuePixelFormatMonochromeUshort", metaValuePixelFormatMonochromeUshort, "monochrome/ushort"},
    {"metaValuePixelFormatMonochromeFloat", metaValuePixelFormatMonochromeFloat, "monochrome/float"},
    {"metaValuePixelFormatBayerGrbgUshort", metaValuePixelFormatBayerGrbgUshort, "bayer/grbg/ushort"},
    {"metaValuePixelFormatBayerGbrgUshort", metaValuePixelFormatBayerGbrgUshort, "bayer/gbrg/ushort"},
    {"metaValuePixelFormatBayerBggrUshort", metaValuePixelFormatBayerBggrUshort, "bayer/bggr/ushort"},
    {"metaValuePixelFormatBayerRggbUshort", metaValuePixelFormatBayerRggbUshort, "bayer/rggb/ushort"},
    {"metaValuePixelFormatRgbaUshortInterleaved", metaValuePixelFormatRgbaUshortInterleaved, "rgba/ushort/interleaved"},
    {"metaValuePixelFormatRgbaFloatInterleaved", metaValuePixelFormatRgbaFloatInterleaved, "rgba/float/interleaved"},
    {"metaValuePixelFormatRgbUshortInterleaved", metaValuePixelFormatRgbUshortInterleaved, "rgb/ushort/interleaved"},
    {"metaValuePixelFormatRgbFloatInterleaved", metaValuePixelFormatRgbFloatInterleaved, "rgb/float/interleaved"},
    {"metaValuePixelFormatAycbcrUshortInterleaved", metaValuePixelFormatAycbcrUshortInterleaved,
     "aycbcr/ushort/interleaved"},
    {"metaValueCfaLayoutNone", metaValueCfaLayoutNone, "none"},
    {"metaValueCfaLayoutGrbg", metaValueCfaLayoutGrbg, "grbg"},
    {"metaValueCfaLayoutGbrg", metaValueCfaLayoutGbrg, "gbrg"},
    {"metaValueCfaLayoutBggr", metaValueCfaLayoutBggr, "bggr"},
    {"metaValueCfaLayoutRggb", metaValueCfaLayoutRggb, "rggb"},
    {"metaValueColorimetricDataSetP3M2", metaValueColorimetricDataSetP3M2, "P3M2"},
    {"metaValueColorimetricDataSetP3M2Mxnd", metaValueColorimetricDataSetP3M2Mxnd, "P3M2-MXND"},
    {"metaValueColorimetricDataSetP3M3", metaValueColorimetricDataSetP3M3, "P3M3"},
    {"metaValueColorimetricDataSetP3M3Mxnd", metaValueColorimetricDataSetP3M3Mxnd, "P3M3-MXND"},
    {"metaValueColorimetricDataSetP2W", metaValueColorimetricDataSetP2W, "P2W"},
    {"metaValueColorimetricDataSetP2WMxnd", metaValueColorimetricDataSetP2WMxnd, "P2W-MXND"},
    {"metaValueColorimetricDataSetP3W", metaValueColorimetricDataSetP3W, "P3W"},
    {"metaValueColorimetricDataSetP4M1", metaValueColorimetricDataSetP4M1, "P4M1"},
    {"metaValueColorimetricDataSetP4M1Mxnd", metaValueColorimetricDataSetP4M1Mxnd, "P4M1-MXND"},
    {"metaValueColorimetricDataSetCameraSpecific", metaValueColorimetricDataSetCameraSpecific, "cameraSpecific"},
    {"metaValueImageProcessingGen1", metaValueImageProcessingGen1, "ImageProcessingGen1"},
    {"metaValueImageProcessingGen2", metaValueImageProcessingGen2, "ImageProcessingGen2"},
    {"metaValueImageProcessingGen3", metaValueImageProcessingGen3, "ImageProcessingGen3"},
    {"metaValueNoiseReductionOff", metaValueNoiseReductionOff, "off"},
    {"metaValueNoiseReductionSarn1", metaValueNoiseReductionSarn1, "SARN-1"},
    {"metaValuePrimariesRec709", metaValuePrimariesRec709, "Rec.709"},
    {"metaValuePrimariesP3", metaValuePrimariesP3, "P3"},
    {"metaValuePrimariesRec2020", metaValuePrimariesRec2020, "Rec.2020"},
    {"metaValuePrimariesAp0", metaValuePrimariesAp0, "AP0"},
    {"metaValuePrimariesRuga3", metaValuePrimariesRuga3, "RUGA3"},
    {"metaValuePrimariesRuga4", metaValuePrimariesRuga4, "RUGA4"},
    {"metaValueWhitePointD60", metaValueWhitePointD60, "D60"},
    {"metaValueWhitePointDci", metaValueWhitePointDci, "DCI"},
    {"metaValueWhitePointD65", metaValueWhitePointD65, "D65"},
    {"metaValueTransferCurveBt1886", metaValueTransferCurveBt1886, "BT.1886"},
    {"metaValueTransferCurveDci", metaValueTransferCurveDci, "DCI"},
    {"metaValueTransferCurvePq", metaValueTransferCurvePq, "PQ"},
    {"metaValueTransferCurveHlg", metaValueTransferCurveHlg, "HLG"},
    {"metaValueTransferCurveTelu3", metaValueTransferCurveTelu3, "Telu3"},
    {"metaValueTransferCurveTelu4", metaValueTransferCurveTelu4, "Telu4"},
    {"metaValueTransferCurveLinear", metaValueTransferCurveLinear, "linear"},
    {"metaValueProxyModeNone", metaValueProxyModeNone, "none"},
    {"metaValueProxyModeFullBase", metaValueProxyModeFullBase, "fullBase"},
    {"metaValueProxyModeHalfBase", metaValueProxyModeHalfBase, "halfBase"},
    {"metaValueProxyModeQuarterBase", metaValueProxyModeQuarterBase, "quarterBase"},
    {"metaValueSensorNamePirl3", metaValueSensorNamePirl3, "PIRL III"},
    {"metaValueSensorNamePirl3P3W", metaValueSensorNamePirl3P3W, "PIRL III P3W"},
    {"metaValueSensorNamePirl3P2W", metaValueSensorNamePirl3P2W, "PIRL III P2W"},
    {"metaValueSensorNamePirl4FourThree", metaValueSensorNamePirl4FourThree, "PIRL IV 4:3"},
};

TEST(MetadataVocabulary, EveryAccessorSpellsItsTextAndKeepsItsPointer)
{
    for (const VocabularyEntry& entry : vocabulary) {
        const char* first = entry.accessor();
        ASSERT_NE(first, nullptr) << entry.accessorName;
        EXPECT_STREQ(first, entry.text) << entry.accessorName;
        EXPECT_EQ(entry.accessor(), first) << entry.accessorName;
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata
