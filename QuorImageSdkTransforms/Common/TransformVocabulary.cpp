#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

namespace QuorImageSdkTransforms::Common {

// Each text lives in a named static array so that every call yields the same pointer.
#define QIST_VOCABULARY_TEXT(accessor, text)                                                                           \
    const char* accessor()                                                                                             \
    {                                                                                                                  \
        static constexpr char value[] = text;                                                                          \
        return value;                                                                                                  \
    }

// AfaScaler.
QIST_VOCABULARY_TEXT(afaScalerTransformId, "d1941b1a-1373-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(afaScalerParametersTag, "AfaScalerParameters")
QIST_VOCABULARY_TEXT(afaScalerKeyRequiredHorizontalOverscan, "requiredHorizontalOverscan")
QIST_VOCABULARY_TEXT(afaScalerKeyRequiredVerticalOverscan, "requiredVerticalOverscan")
QIST_VOCABULARY_TEXT(afaScalerKeyOutputDisplayWidth, "outputDisplayWidth")
QIST_VOCABULARY_TEXT(afaScalerKeyOutputDisplayHeight, "outputDisplayHeight")
QIST_VOCABULARY_TEXT(afaScalerKeySharpnessOverride, "sharpnessOverride")
QIST_VOCABULARY_TEXT(afaScalerKeyDetailOverride, "detailOverride")
QIST_VOCABULARY_TEXT(afaScalerKeyApplyHFlop, "applyHFlop")
QIST_VOCABULARY_TEXT(afaScalerKeyApplyVFlip, "applyVFlip")
QIST_VOCABULARY_TEXT(afaScalerKeyDisableTexture, "disableTexture")
int32_t afaScalerDefaultRequiredHorizontalOverscan()
{
    return 4;
}
int32_t afaScalerDefaultRequiredVerticalOverscan()
{
    return 4;
}

// LuMa3d.
QIST_VOCABULARY_TEXT(luMa3dTransformId, "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce")
QIST_VOCABULARY_TEXT(luMa3dParametersTag, "LuMa3dParameters")
QIST_VOCABULARY_TEXT(luMa3dKeyLut1d, "lut1d")
QIST_VOCABULARY_TEXT(luMa3dKeyDataR, "dataR")
QIST_VOCABULARY_TEXT(luMa3dKeyDataG, "dataG")
QIST_VOCABULARY_TEXT(luMa3dKeyDataB, "dataB")
QIST_VOCABULARY_TEXT(luMa3dKeyMatrix, "matrix")
QIST_VOCABULARY_TEXT(luMa3dKeyMatrixData, "data")
QIST_VOCABULARY_TEXT(luMa3dKeyLut3d, "lut3d")
QIST_VOCABULARY_TEXT(luMa3dKeyMeshPoints, "meshPoints")
QIST_VOCABULARY_TEXT(luMa3dKeyLut3dData, "data")
QIST_VOCABULARY_TEXT(luMa3dKeyClampMin, "clampMin")
QIST_VOCABULARY_TEXT(luMa3dKeyClampMax, "clampMax")

// Debayer.
QIST_VOCABULARY_TEXT(debayerTransformId, "19dafec0-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(debayerParametersTag, "DebayerParameters")
QIST_VOCABULARY_TEXT(debayerKeyDebayerMethod, "debayerMethod")
QIST_VOCABULARY_TEXT(debayerKeyVemo5SwSharpnessRed, "vemo5Sw_sharpnessRed")
QIST_VOCABULARY_TEXT(debayerKeyVemo5SwSharpnessGreen, "vemo5Sw_sharpnessGreen")
QIST_VOCABULARY_TEXT(debayerKeyVemo5SwSharpnessBlue, "vemo5Sw_sharpnessBlue")
QIST_VOCABULARY_TEXT(debayerKeyRequiredHorizontalOverscan, "requiredHorizontalOverscan")
QIST_VOCABULARY_TEXT(debayerKeyRequiredVerticalOverscan, "requiredVerticalOverscan")
QIST_VOCABULARY_TEXT(debayerKeyRequiredStoredWidthAlignment, "requiredStoredWidthAlignment")
QIST_VOCABULARY_TEXT(debayerKeyRequiredStoredHeightAlignment, "requiredStoredHeightAlignment")
QIST_VOCABULARY_TEXT(debayerMethodVemo5Hw, "vemo5Hw")
QIST_VOCABULARY_TEXT(debayerMethodVemo5Sw, "vemo5Sw")
QIST_VOCABULARY_TEXT(debayerMethodVemo7Hw, "vemo7Hw")
QIST_VOCABULARY_TEXT(debayerMethodVemo7Sw, "vemo7Sw")
QIST_VOCABULARY_TEXT(debayerMethodProxy4x4, "proxy4x4")

// Denoise.
QIST_VOCABULARY_TEXT(denoiseTransformId, "1d8e82f8-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(denoiseParametersTag, "DenoiseParameters")
QIST_VOCABULARY_TEXT(denoiseKeyMode, "mode")
QIST_VOCABULARY_TEXT(denoiseKeyFactorK, "factorK")
QIST_VOCABULARY_TEXT(denoiseKeyRequiredStoredWidthAlignment, "requiredStoredWidthAlignment")

// ImageInput.
QIST_VOCABULARY_TEXT(imageInputTransformId, "23e42716-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(imageInputParametersTag, "ImageInputParameters")
QIST_VOCABULARY_TEXT(imageInputKeyHorizontalOverscan, "horizontalOverscan")
QIST_VOCABULARY_TEXT(imageInputKeyVerticalOverscan, "verticalOverscan")
QIST_VOCABULARY_TEXT(imageInputKeyStoredWidthAlignment, "storedWidthAlignment")
QIST_VOCABULARY_TEXT(imageInputKeyStoredHeightAlignment, "storedHeightAlignment")
QIST_VOCABULARY_TEXT(imageInputKeyDisplayXOffsetOverride, "displayXOffsetOverride")
QIST_VOCABULARY_TEXT(imageInputKeyDisplayYOffsetOverride, "displayYOffsetOverride")
QIST_VOCABULARY_TEXT(imageInputKeyDisplayWidthOverride, "displayWidthOverride")
QIST_VOCABULARY_TEXT(imageInputKeyDisplayHeightOverride, "displayHeightOverride")
QIST_VOCABULARY_TEXT(imageInputKeyBinning, "binning")
QIST_VOCABULARY_TEXT(imageInputKeyBinningSize, "binningSize")

// LuMaTaLu.
QIST_VOCABULARY_TEXT(luMaTaLuTransformId, "2da91e32-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(luMaTaLuParametersTag, "LuMaTaLuParameters")
QIST_VOCABULARY_TEXT(luMaTaLuKeyInputLut, "inputLut")
QIST_VOCABULARY_TEXT(luMaTaLuKeyExposureIndexOverride, "exposureIndexOverride")
QIST_VOCABULARY_TEXT(luMaTaLuKeyTransferCurveOverride, "transferCurveOverride")
QIST_VOCABULARY_TEXT(luMaTaLuKeyQuorcoreCctOverrideKey, "quorcoreCctOverrideKey")
QIST_VOCABULARY_TEXT(luMaTaLuKeyQuorcoreTintOverrideKey, "quorcoreTintOverrideKey")
QIST_VOCABULARY_TEXT(luMaTaLuInputLutQlutHwOut, "qlut_hw_out")
QIST_VOCABULARY_TEXT(luMaTaLuInputLutVemo5swOut, "vemo5sw_out")
QIST_VOCABULARY_TEXT(luMaTaLuInputLutVemo7swOut, "vemo7sw_out")
QIST_VOCABULARY_TEXT(luMaTaLuInputLutInverseDliLog, "inverse_dli_log")

// PrepDebayer.
QIST_VOCABULARY_TEXT(prepDebayerTransformId, "32c584aa-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(prepDebayerParametersTag, "PrepDebayerParameters")
QIST_VOCABULARY_TEXT(prepDebayerKeyColorTemperatureOverride, "colorTemperatureOverride")
QIST_VOCABULARY_TEXT(prepDebayerKeyTintOverride, "tintOverride")
QIST_VOCABULARY_TEXT(prepDebayerKeyOutputLut, "outputLut")
QIST_VOCABULARY_TEXT(prepDebayerKeyTransferCurveOverride, "transferCurveOverride")
QIST_VOCABULARY_TEXT(prepDebayerOutputLutQlutHwIn, "qlut_hw_in")
QIST_VOCABULARY_TEXT(prepDebayerOutputLutVemo5swIn, "vemo5sw_in")
QIST_VOCABULARY_TEXT(prepDebayerOutputLutVemo7swIn, "vemo7sw_in")

// UserDeadPixel, BufferConversion, BufferScaler and QuorcoreReconstruction.
QIST_VOCABULARY_TEXT(userDeadPixelTransformId, "3e4f3744-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(userDeadPixelParametersTag, "UserDeadPixelParameters")
QIST_VOCABULARY_TEXT(userDeadPixelKeyUserPixelMask, "userPixelMask")
QIST_VOCABULARY_TEXT(bufferConversionTransformId, "884c5ba5-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(bufferConversionParametersTag, "BufferConversionParameters")
QIST_VOCABULARY_TEXT(bufferScalerTransformId, "68676518-1374-11eb-adc1-0242ac120002")
QIST_VOCABULARY_TEXT(quorcoreReconstructionTransformId, "446f5638-9ff4-478e-b15f-d1e6299b6530")
QIST_VOCABULARY_TEXT(quorcoreReconstructionParametersTag, "QuorcoreReconstructionParameters")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyHorizontalOverscan, "horizontalOverscan")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyVerticalOverscan, "verticalOverscan")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyStoredWidthAlignment, "storedWidthAlignment")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyStoredHeightAlignment, "storedHeightAlignment")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayXOffsetOverride, "displayXOffsetOverride")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayYOffsetOverride, "displayYOffsetOverride")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayWidthOverride, "displayWidthOverride")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyDisplayHeightOverride, "displayHeightOverride")
QIST_VOCABULARY_TEXT(quorcoreReconstructionKeyProxyMode, "proxyMode")

// RAW-decoder parameters.
QIST_VOCABULARY_TEXT(decoderParametersTag, "quorRawDecoderParameters")
QIST_VOCABULARY_TEXT(decoderKeyDebayer, "debayer")
QIST_VOCABULARY_TEXT(decoderKeyMode, "mode")
QIST_VOCABULARY_TEXT(decoderModeVemo5Sw, "VEMO5SW")
QIST_VOCABULARY_TEXT(decoderModeVemo5Hw, "VEMO5HW")
QIST_VOCABULARY_TEXT(decoderModeVemo7Hw, "VEMO7HW")
QIST_VOCABULARY_TEXT(decoderModeVemo7Sw, "VEMO7SW")
QIST_VOCABULARY_TEXT(decoderModeProxy4x4, "proxy4x4")
QIST_VOCABULARY_TEXT(decoderKeyVemo5SwParams, "VEMO5SWParams")
QIST_VOCABULARY_TEXT(decoderKeyFinetuneRed, "finetuneRed")
QIST_VOCABULARY_TEXT(decoderKeyFinetuneGreen, "finetuneGreen")
QIST_VOCABULARY_TEXT(decoderKeyFinetuneBlue, "finetuneBlue")
QIST_VOCABULARY_TEXT(decoderKeyTextureGen1Override, "textureGen1Override")
QIST_VOCABULARY_TEXT(decoderKeyNoiseReductionModeOverride, "noiseReductionModeOverride")
QIST_VOCABULARY_TEXT(decoderKeyNoiseReductionStrengthOverride, "noiseReductionStrengthOverride")
QIST_VOCABULARY_TEXT(decoderKeySharpnessOverride, "sharpnessOverride")
QIST_VOCABULARY_TEXT(decoderKeyDetailOverride, "detailOverride")
QIST_VOCABULARY_TEXT(decoderKeyTransferCurveOverride, "transferCurveOverride")
QIST_VOCABULARY_TEXT(decoderKeyInputBinning, "inputBinning")
QIST_VOCABULARY_TEXT(decoderInputBinningOff, "off")
QIST_VOCABULARY_TEXT(decoderInputBinning2x2, "2x2")
QIST_VOCABULARY_TEXT(decoderInputBinning4x4, "4x4")
QIST_VOCABULARY_TEXT(decoderKeyUserPixelMask, "userPixelMask")
QIST_VOCABULARY_TEXT(decoderKeyPixelCoordinate, "pixelCoordinate")
QIST_VOCABULARY_TEXT(metaKeyXPos, "xPos")
QIST_VOCABULARY_TEXT(metaKeyYPos, "yPos")

// Pixel-format converter parameters.
QIST_VOCABULARY_TEXT(pixelFormatConverterParametersTag, "pixelFormatConverterParameters")
QIST_VOCABULARY_TEXT(metaKeyTargetPixelFormat, "targetPixelFormat")

#undef QIST_VOCABULARY_TEXT

} // namespace QuorImageSdkTransforms::Common
