#pragma once

namespace QuorImageSdk::Metadata {

// The metadata vocabulary: every element tag, property key and enumerated value that code reads
// or compares comes from one of these accessors instead of being spelled where it is used. Each
// accessor returns the same pointer to a static zero-terminated text on every call, which may be
// kept for the life of the process; compare by content, never by pointer. Texts are compared
// whole, exactly and case-sensitively; some values are shared by two keys ("none", "DCI"), so
// compare a property's text only with the accessors of its own key.

// Element tags.
const char* metaTagQuorCorePictureTrackDescriptor();
const char* metaTagQuorCoreFrameCaptureSet();
const char* metaTagQuorRawPictureTrackDescriptor();
const char* metaTagQuorRawFrameCaptureSet();
const char* metaTagUncompressedPictureTrackDescriptor();
const char* metaTagUncompressedFrameCaptureSet();
const char* metaTagColorSpace();
const char* metaTagTextureGen1();
const char* metaTagTextureGen2();
const char* metaTagInternal();

// Property keys. "cropOffsetX" and "cropOffsetY" are set and read by the transform
// configurations on the elements they produce; no embedded schema declares them.
const char* metaKeyPictureEssenceCoding();
const char* metaKeyColorFilterArrayLayout();
const char* metaKeyPixelFormat();
const char* metaKeyPitch();
const char* metaKeyStoredWidth();
const char* metaKeyStoredHeight();
const char* metaKeySampledXOffset();
const char* metaKeySampledYOffset();
const char* metaKeySampledWidth();
const char* metaKeySampledHeight();
const char* metaKeyDisplayXOffset();
const char* metaKeyDisplayYOffset();
const char* metaKeyDisplayWidth();
const char* metaKeyDisplayHeight();
const char* metaKeyClipStartFrameNumber();
const char* metaKeyFlip();
const char* metaKeyFlop();
const char* metaKeyColorTemperature();
const char* metaKeyWhiteBalanceTint();
const char* metaKeyColorimetricDataSetIdentifier();
const char* metaKeyUnitCalibrationData();
const char* metaKeyExposureIndex();
const char* metaKeyImageProcessingModel();
const char* metaKeyMinimumRequiredImageProcessingVersion();
const char* metaKeyTbccForwardFilterMap();
const char* metaKeyTbccForwardDataSets();
const char* metaKeyImageProcessingModelParametersDataArray();
const char* metaKeyNdFilterIndex();
const char* metaKeyBitPackingType();
const char* metaKeyMaxSampleValue();
const char* metaKeySensorName();
const char* metaKeyTemporalProcessingApplied();
const char* metaKeyNoiseReductionMode();
const char* metaKeyNoiseReductionStrength();
const char* metaKeyImageSharpness();
const char* metaKeyImageDetail();
const char* metaKeyTextureData();
const char* metaKeyPrimaries();
const char* metaKeyWhitePoint();
const char* metaKeyTransferCurve();
const char* metaKeyVideoRenderingVersion();
const char* metaKeyBaseImageStoredWidth();
const char* metaKeyBaseImageStoredHeight();
const char* metaKeyBaseImageSampledXOffset();
const char* metaKeyBaseImageSampledYOffset();
const char* metaKeyBaseImageSampledWidth();
const char* metaKeyBaseImageSampledHeight();
const char* metaKeyProxyMode();
const char* metaKeyDitherFrameOffset();
const char* metaKeyDitherLineOffsetSeed();
const char* metaKeyDitherSigma();
const char* metaKeyDitherSaturation();
const char* metaKeyDetailScale();
const char* metaKeyDetailOffset();
const char* metaKeyCropOffsetX();
const char* metaKeyCropOffsetY();

// Values of pictureEssenceCoding, in the order of the schema's enumeration.
const char* metaValueEssenceCodingQuorRaw12bit();
const char* metaValueEssenceCodingQuorRaw12bitReverse();
const char* metaValueEssenceCodingQuorRaw13bit();

// Values of bitPackingType, in the order of the schema's enumeration.
const char* metaValueBitPackingPacked();
const char* metaValueBitPackingUnpackedLsb16bit();

// Values of pixelFormat, in the order of the schema's enumeration.
const char* metaValuePixelFormatMonochromeUshort();
const char* metaValuePixelFormatMonochromeFloat();
const char* metaValuePixelFormatBayerGrbgUshort();
const char* metaValuePixelFormatBayerGbrgUshort();
const char* metaValuePixelFormatBayerBggrUshort();
const char* metaValuePixelFormatBayerRggbUshort();
const char* metaValuePixelFormatRgbaUshortInterleaved();
const char* metaValuePixelFormatRgbaFloatInterleaved();
const char* metaValuePixelFormatRgbUshortInterleaved();
const char* metaValuePixelFormatRgbFloatInterleaved();
const char* metaValuePixelFormatAycbcrUshortInterleaved();

// Values of colorFilterArrayLayout, in the order of the schema's enumeration.
const char* metaValueCfaLayoutNone();
const char* metaValueCfaLayoutGrbg();
const char* metaValueCfaLayoutGbrg();
const char* metaValueCfaLayoutBggr();
const char* metaValueCfaLayoutRggb();

// Values of colorimetricDataSetIdentifier, in the order of the schema's enumeration.
const char* metaValueColorimetricDataSetP3M2();
const char* metaValueColorimetricDataSetP3M2Mxnd();
const char* metaValueColorimetricDataSetP3M3();
const char* metaValueColorimetricDataSetP3M3Mxnd();
const char* metaValueColorimetricDataSetP2W();
const char* metaValueColorimetricDataSetP2WMxnd();
const char* metaValueColorimetricDataSetP3W();
const char* metaValueColorimetricDataSetP4M1();
const char* metaValueColorimetricDataSetP4M1Mxnd();
const char* metaValueColorimetricDataSetCameraSpecific();

// Values of imageProcessingModel, in the order of the schema's enumeration.
const char* metaValueImageProcessingGen1();
const char* metaValueImageProcessingGen2();
const char* metaValueImageProcessingGen3();

// Values of noiseReductionMode, in the order of the schema's enumeration.
const char* metaValueNoiseReductionOff();
const char* metaValueNoiseReductionSarn1();

// Values of primaries, in the order of the schema's enumeration.
const char* metaValuePrimariesRec709();
const char* metaValuePrimariesP3();
const char* metaValuePrimariesRec2020();
const char* metaValuePrimariesAp0();
const char* metaValuePrimariesRuga3();
const char* metaValuePrimariesRuga4();

// Values of whitePoint, in the order of the schema's enumeration.
const char* metaValueWhitePointD60();
const char* metaValueWhitePointDci();
const char* metaValueWhitePointD65();

// Values of transferCurve, in the order of the schema's enumeration.
const char* metaValueTransferCurveBt1886();
const char* metaValueTransferCurveDci();
const char* metaValueTransferCurvePq();
const char* metaValueTransferCurveHlg();
const char* metaValueTransferCurveTelu3();
const char* metaValueTransferCurveTelu4();
const char* metaValueTransferCurveLinear();

// Values of proxyMode, in the order of the schema's enumeration.
const char* metaValueProxyModeNone();
const char* metaValueProxyModeFullBase();
const char* metaValueProxyModeHalfBase();
const char* metaValueProxyModeQuarterBase();

// Values of sensorName, in the order of the schema's enumeration.
const char* metaValueSensorNamePirl3();
const char* metaValueSensorNamePirl3P3W();
const char* metaValueSensorNamePirl3P2W();
const char* metaValueSensorNamePirl4FourThree();

} // namespace QuorImageSdk::Metadata
