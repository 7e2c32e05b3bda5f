/*
 * Defines the accessors declared in TransformVocabulary.h, one QIS_VOCABULARY_TEXT line for each
 * name, grouped by transform. The two AfaScaler overscan defaults are the only hand-written
 * bodies. Several accessors share a text: "requiredHorizontalOverscan" serves both AfaScaler and
 * Debayer, "horizontalOverscan" serves ImageInput and QuorcoreReconstruction, and
 * "transferCurveOverride" serves LuMaTaLu, PrepDebayer and the RAW decoder. "mode",
 * "sharpnessOverride", "detailOverride" and "userPixelMask" each appear in two groups. The decoder
 * modes are upper case ("VEMO5SW") while the Debayer methods are mixed case ("vemo5Sw"), so moving
 * between the two needs an explicit mapping. "proxy4x4" is the exception and is spelled the same
 * in both.
 */
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include "QuorImageSdk/Metadata/VocabularyText.h"

namespace QuorImageSdkTransforms::Common {

// AfaScaler.
QIS_VOCABULARY_TEXT(afaScalerTransformId, "d1941b1a-1373-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(afaScalerParametersTag, "AfaScalerParameters")
QIS_VOCABULARY_TEXT(afaScalerKeyRequiredHorizontalOverscan, "requiredHorizontalOverscan")
QIS_VOCABULARY_TEXT(afaScalerKeyRequiredVerticalOverscan, "requiredVerticalOverscan")
QIS_VOCABULARY_TEXT(afaScalerKeyOutputDisplayWidth, "outputDisplayWidth")
QIS_VOCABULARY_TEXT(afaScalerKeyOutputDisplayHeight, "outputDisplayHeight")
QIS_VOCABULARY_TEXT(afaScalerKeySharpnessOverride, "sharpnessOverride")
QIS_VOCABULARY_TEXT(afaScalerKeyDetailOverride, "detailOverride")
QIS_VOCABULARY_TEXT(afaScalerKeyApplyHFlop, "applyHFlop")
QIS_VOCABULARY_TEXT(afaScalerKeyApplyVFlip, "applyVFlip")
QIS_VOCABULARY_TEXT(afaScalerKeyDisableTexture, "disableTexture")
int32_t afaScalerDefaultRequiredHorizontalOverscan()
{
    // This is the same 4 as the AfaScaler requiredHorizontalOverscan entry in the
    // TransformTraits.cpp defaults, but nothing links the two, so changing one leaves the other as
    // it was. That table writes the value as a uint32_t property, while this accessor returns
    // int32_t.
    return 4;
}
// Unlike the text accessors around it, this is a plain function that returns a number, so there is
// no text to compare by content.
int32_t afaScalerDefaultRequiredVerticalOverscan()
{
    // Matches the AfaScaler vertical overscan default of 4 in TransformTraits.cpp, which is kept
    // separately and written there as uint32_t.
    return 4;
}

// LuMa3d.
QIS_VOCABULARY_TEXT(luMa3dTransformId, "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce")
QIS_VOCABULARY_TEXT(luMa3dParametersTag, "LuMa3dParameters")
QIS_VOCABULARY_TEXT(luMa3dKeyLut1d, "lut1d")
QIS_VOCABULARY_TEXT(luMa3dKeyDataR, "dataR")
QIS_VOCABULARY_TEXT(luMa3dKeyDataG, "dataG")
QIS_VOCABULARY_TEXT(luMa3dKeyDataB, "dataB")
QIS_VOCABULARY_TEXT(luMa3dKeyMatrix, "matrix")
QIS_VOCABULARY_TEXT(luMa3dKeyMatrixData, "data")
QIS_VOCABULARY_TEXT(luMa3dKeyLut3d, "lut3d")
QIS_VOCABULARY_TEXT(luMa3dKeyMeshPoints, "meshPoints")
QIS_VOCABULARY_TEXT(luMa3dKeyLut3dData, "data")
QIS_VOCABULARY_TEXT(luMa3dKeyClampMin, "clampMin")
QIS_VOCABULARY_TEXT(luMa3dKeyClampMax, "clampMax")

// Debayer.
QIS_VOCABULARY_TEXT(debayerTransformId, "19dafec0-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(debayerParametersTag, "DebayerParameters")
QIS_VOCABULARY_TEXT(debayerKeyDebayerMethod, "debayerMethod")
QIS_VOCABULARY_TEXT(debayerKeyVemo5SwSharpnessRed, "vemo5Sw_sharpnessRed")
QIS_VOCABULARY_TEXT(debayerKeyVemo5SwSharpnessGreen, "vemo5Sw_sharpnessGreen")
QIS_VOCABULARY_TEXT(debayerKeyVemo5SwSharpnessBlue, "vemo5Sw_sharpnessBlue")
QIS_VOCABULARY_TEXT(debayerKeyRequiredHorizontalOverscan, "requiredHorizontalOverscan")
QIS_VOCABULARY_TEXT(debayerKeyRequiredVerticalOverscan, "requiredVerticalOverscan")
QIS_VOCABULARY_TEXT(debayerKeyRequiredStoredWidthAlignment, "requiredStoredWidthAlignment")
QIS_VOCABULARY_TEXT(debayerKeyRequiredStoredHeightAlignment, "requiredStoredHeightAlignment")
QIS_VOCABULARY_TEXT(debayerMethodVemo5Hw, "vemo5Hw")
QIS_VOCABULARY_TEXT(debayerMethodVemo5Sw, "vemo5Sw")
QIS_VOCABULARY_TEXT(debayerMethodVemo7Hw, "vemo7Hw")
QIS_VOCABULARY_TEXT(debayerMethodVemo7Sw, "vemo7Sw")
QIS_VOCABULARY_TEXT(debayerMethodProxy4x4, "proxy4x4")

// Denoise.
QIS_VOCABULARY_TEXT(denoiseTransformId, "1d8e82f8-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(denoiseParametersTag, "DenoiseParameters")
QIS_VOCABULARY_TEXT(denoiseKeyMode, "mode")
QIS_VOCABULARY_TEXT(denoiseKeyFactorK, "factorK")
QIS_VOCABULARY_TEXT(denoiseKeyRequiredStoredWidthAlignment, "requiredStoredWidthAlignment")

// ImageInput.
QIS_VOCABULARY_TEXT(imageInputTransformId, "23e42716-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(imageInputParametersTag, "ImageInputParameters")
QIS_VOCABULARY_TEXT(imageInputKeyHorizontalOverscan, "horizontalOverscan")
QIS_VOCABULARY_TEXT(imageInputKeyVerticalOverscan, "verticalOverscan")
QIS_VOCABULARY_TEXT(imageInputKeyStoredWidthAlignment, "storedWidthAlignment")
QIS_VOCABULARY_TEXT(imageInputKeyStoredHeightAlignment, "storedHeightAlignment")
QIS_VOCABULARY_TEXT(imageInputKeyDisplayXOffsetOverride, "displayXOffsetOverride")
QIS_VOCABULARY_TEXT(imageInputKeyDisplayYOffsetOverride, "displayYOffsetOverride")
QIS_VOCABULARY_TEXT(imageInputKeyDisplayWidthOverride, "displayWidthOverride")
QIS_VOCABULARY_TEXT(imageInputKeyDisplayHeightOverride, "displayHeightOverride")
QIS_VOCABULARY_TEXT(imageInputKeyBinning, "binning")
QIS_VOCABULARY_TEXT(imageInputKeyBinningSize, "binningSize")

// LuMaTaLu.
QIS_VOCABULARY_TEXT(luMaTaLuTransformId, "2da91e32-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(luMaTaLuParametersTag, "LuMaTaLuParameters")
QIS_VOCABULARY_TEXT(luMaTaLuKeyInputLut, "inputLut")
QIS_VOCABULARY_TEXT(luMaTaLuKeyExposureIndexOverride, "exposureIndexOverride")
QIS_VOCABULARY_TEXT(luMaTaLuKeyTransferCurveOverride, "transferCurveOverride")
QIS_VOCABULARY_TEXT(luMaTaLuKeyQuorcoreCctOverrideKey, "quorcoreCctOverrideKey")
QIS_VOCABULARY_TEXT(luMaTaLuKeyQuorcoreTintOverrideKey, "quorcoreTintOverrideKey")
QIS_VOCABULARY_TEXT(luMaTaLuInputLutQlutHwOut, "qlut_hw_out")
QIS_VOCABULARY_TEXT(luMaTaLuInputLutVemo5swOut, "vemo5sw_out")
QIS_VOCABULARY_TEXT(luMaTaLuInputLutVemo7swOut, "vemo7sw_out")
QIS_VOCABULARY_TEXT(luMaTaLuInputLutInverseDliLog, "inverse_dli_log")

// PrepDebayer.
QIS_VOCABULARY_TEXT(prepDebayerTransformId, "32c584aa-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(prepDebayerParametersTag, "PrepDebayerParameters")
QIS_VOCABULARY_TEXT(prepDebayerKeyColorTemperatureOverride, "colorTemperatureOverride")
QIS_VOCABULARY_TEXT(prepDebayerKeyTintOverride, "tintOverride")
QIS_VOCABULARY_TEXT(prepDebayerKeyOutputLut, "outputLut")
QIS_VOCABULARY_TEXT(prepDebayerKeyTransferCurveOverride, "transferCurveOverride")
QIS_VOCABULARY_TEXT(prepDebayerOutputLutQlutHwIn, "qlut_hw_in")
QIS_VOCABULARY_TEXT(prepDebayerOutputLutVemo5swIn, "vemo5sw_in")
QIS_VOCABULARY_TEXT(prepDebayerOutputLutVemo7swIn, "vemo7sw_in")

// UserDeadPixel, BufferConversion, BufferScaler and QuorcoreReconstruction.
QIS_VOCABULARY_TEXT(userDeadPixelTransformId, "3e4f3744-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(userDeadPixelParametersTag, "UserDeadPixelParameters")
QIS_VOCABULARY_TEXT(userDeadPixelKeyUserPixelMask, "userPixelMask")
QIS_VOCABULARY_TEXT(bufferConversionTransformId, "884c5ba5-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(bufferConversionParametersTag, "BufferConversionParameters")
QIS_VOCABULARY_TEXT(bufferScalerTransformId, "68676518-1374-11eb-adc1-0242ac120002")
QIS_VOCABULARY_TEXT(quorcoreReconstructionTransformId, "446f5638-9ff4-478e-b15f-d1e6299b6530")
QIS_VOCABULARY_TEXT(quorcoreReconstructionParametersTag, "QuorcoreReconstructionParameters")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyHorizontalOverscan, "horizontalOverscan")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyVerticalOverscan, "verticalOverscan")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyStoredWidthAlignment, "storedWidthAlignment")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyStoredHeightAlignment, "storedHeightAlignment")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayXOffsetOverride, "displayXOffsetOverride")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayYOffsetOverride, "displayYOffsetOverride")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayWidthOverride, "displayWidthOverride")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayHeightOverride, "displayHeightOverride")
QIS_VOCABULARY_TEXT(quorcoreReconstructionKeyProxyMode, "proxyMode")

// RAW-decoder parameters.
QIS_VOCABULARY_TEXT(decoderParametersTag, "quorRawDecoderParameters")
QIS_VOCABULARY_TEXT(decoderKeyDebayer, "debayer")
QIS_VOCABULARY_TEXT(decoderKeyMode, "mode")
QIS_VOCABULARY_TEXT(decoderModeVemo5Sw, "VEMO5SW")
QIS_VOCABULARY_TEXT(decoderModeVemo5Hw, "VEMO5HW")
QIS_VOCABULARY_TEXT(decoderModeVemo7Hw, "VEMO7HW")
QIS_VOCABULARY_TEXT(decoderModeVemo7Sw, "VEMO7SW")
QIS_VOCABULARY_TEXT(decoderModeProxy4x4, "proxy4x4")
QIS_VOCABULARY_TEXT(decoderKeyVemo5SwParams, "VEMO5SWParams")
QIS_VOCABULARY_TEXT(decoderKeyFinetuneRed, "finetuneRed")
QIS_VOCABULARY_TEXT(decoderKeyFinetuneGreen, "finetuneGreen")
QIS_VOCABULARY_TEXT(decoderKeyFinetuneBlue, "finetuneBlue")
QIS_VOCABULARY_TEXT(decoderKeyTextureGen1Override, "textureGen1Override")
QIS_VOCABULARY_TEXT(decoderKeyNoiseReductionModeOverride, "noiseReductionModeOverride")
QIS_VOCABULARY_TEXT(decoderKeyNoiseReductionStrengthOverride, "noiseReductionStrengthOverride")
QIS_VOCABULARY_TEXT(decoderKeySharpnessOverride, "sharpnessOverride")
QIS_VOCABULARY_TEXT(decoderKeyDetailOverride, "detailOverride")
QIS_VOCABULARY_TEXT(decoderKeyTransferCurveOverride, "transferCurveOverride")
QIS_VOCABULARY_TEXT(decoderKeyInputBinning, "inputBinning")
QIS_VOCABULARY_TEXT(decoderInputBinningOff, "off")
QIS_VOCABULARY_TEXT(decoderInputBinning2x2, "2x2")
QIS_VOCABULARY_TEXT(decoderInputBinning4x4, "4x4")
QIS_VOCABULARY_TEXT(decoderKeyUserPixelMask, "userPixelMask")
QIS_VOCABULARY_TEXT(decoderKeyPixelCoordinate, "pixelCoordinate")
QIS_VOCABULARY_TEXT(metaKeyXPos, "xPos")
QIS_VOCABULARY_TEXT(metaKeyYPos, "yPos")

// Pixel-format converter parameters.
QIS_VOCABULARY_TEXT(pixelFormatConverterParametersTag, "pixelFormatConverterParameters")
QIS_VOCABULARY_TEXT(metaKeyTargetPixelFormat, "targetPixelFormat")

} // namespace QuorImageSdkTransforms::Common
